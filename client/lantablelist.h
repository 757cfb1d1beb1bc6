#pragma once

#include <QTimer>
#include <QTreeWidget>

class LanFinder;

// The games found on the local network, kept up to date while the list is shown:
// host name, players n/4, watchers, waiting or playing, address; one row a table
// however many of its addresses it was heard at. A double click chooses a game,
// but not the one this copy hosts.
class LanTableList : public QTreeWidget {
    Q_OBJECT
  public:
    // However many datagrams arrive, the list is drawn at most this often.
    static constexpr int kRedrawMs = 250;

    explicit LanTableList(QWidget* parent = nullptr);

    LanFinder* finder() const { return finder_; }

  signals:
    // The address to join: plain for the game port 7775, else a link; a table's
    // several addresses separated by commas, to be tried in turn.
    void chosen(const QString& address);

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void changed();
    void refill();

    LanFinder* finder_;
    QTimer redraw_;
    bool pending_ = false;  // a change came while the redraw waited
};
