/*
 * Plays named sounds from the application's resources. Each name is upper-cased, so case does not
 * matter. Starting a sound stops the one started before it. A sink set through setSink takes every
 * play request in place of audio output. Without an output device, play does nothing after one
 * notice.
 */
#include "platform/soundplayer.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <cstdio>

namespace platform {

namespace {

SoundPlayer::Sink& sink() {
    // Shared by every SoundPlayer.
    static SoundPlayer::Sink s;
    return s;
}

// Asked once. Without an output device the sound service complains as it starts and
// every sound effect once more; the player reads one line of ours instead.
bool haveOutput() {
    static const bool have = [] {
        // Qt messages are silenced only while the device list is read, and the previous handler is
        // put back afterwards.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        const bool found = !QMediaDevices::audioOutputs().isEmpty();
        qInstallMessageHandler(previous);
        if (!found) std::fprintf(stderr, "quivelo: no audio device found; playing no sounds\n");
        return found;
    }();
    return have;
}

}  // namespace

void SoundPlayer::setSink(Sink s) {
    sink() = std::move(s);
}

SoundPlayer::SoundPlayer() = default;

SoundPlayer::~SoundPlayer() {
    qDeleteAll(effects_);
}

bool SoundPlayer::isPlaying(const QString& name) const {
    const QSoundEffect* effect = effects_.value(name.toUpper());
    return effect && effect->isPlaying();
}

void SoundPlayer::play(const QString& name) {
    const QString key = name.toUpper();
    if (sink()) {
        sink()(key);
        return;
    }
    if (!haveOutput()) return;
    // operator[] makes a null entry for a new name, and the effect is created here. effects_ owns
    // it until the destructor deletes it.
    QSoundEffect*& effect = effects_[key];
    if (!effect) {
        effect = new QSoundEffect;
        effect->setSource(QUrl("qrc:/sounds/" + key + ".wav"));
    }
    if (playing_ && playing_ != effect) playing_->stop();
    // Stopping first makes a repeated name start again from the beginning.
    effect->stop();
    effect->play();
    playing_ = effect;
}

}  // namespace platform
