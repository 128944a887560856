/*
 * Builds a control row for a QMediaPlayer and QAudioOutput it does not own, then keeps the row in
 * step through signals. Player signals update the button icons, the position slider, the time text
 * and the state line. Clicks and slider moves call the player. m_failed is set by InvalidMedia or
 * an error and cleared when the source changes. While it is set, state changes still update the
 * buttons but leave the failure message on the state line.
 */
#include "MediaControls.h"

#include "MediaTime.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Makes an icon-only tool button whose caption still serves as its text, tooltip and accessible
// name.
QToolButton* controlButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon, const QString& caption)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setIcon(parent->style()->standardIcon(icon));
    button->setText(caption);
    button->setToolTip(caption);
    button->setAccessibleName(caption);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

} // namespace

MediaControls::MediaControls(QMediaPlayer* player, QAudioOutput* audio, QWidget* parent)
    : QWidget(parent),
      m_player(player),
      m_audio(audio)
{
    setObjectName(QStringLiteral("MediaControls"));
    m_playPause = controlButton(this, "MediaPlayBtn", QStyle::SP_MediaPlay, tr("Play"));
    m_stop = controlButton(this, "MediaStopBtn", QStyle::SP_MediaStop, tr("Stop"));

    m_position = new QSlider(Qt::Horizontal, this);
    m_position->setObjectName(QStringLiteral("MediaPosition"));
    m_position->setAccessibleName(tr("Position"));
    // The range stays 0..0 until durationChanged gives a length.
    m_position->setRange(0, 0);
    m_time = new QLabel(MediaTime::progress(0, 0), this);
    m_time->setObjectName(QStringLiteral("MediaTime"));
    m_time->setAccessibleName(tr("Playing time"));

    auto* volumeCaption = new QLabel(tr("&Volume:"), this);
    m_volume = new QSlider(Qt::Horizontal, this);
    m_volume->setObjectName(QStringLiteral("MediaVolume"));
    m_volume->setAccessibleName(tr("Volume"));
    m_volume->setRange(0, 100);
    // The audio volume runs from 0.0 to 1.0 and the slider works in percent, so a volume of 0.35
    // shows as 35.
    m_volume->setValue(qRound(m_audio->volume() * 100));
    m_volume->setMaximumWidth(90);
    volumeCaption->setBuddy(m_volume);

    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("MediaState"));
    m_state->setAccessibleName(tr("Player state"));
    m_state->setWordWrap(true);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_playPause);
    row->addWidget(m_stop);
    row->addWidget(m_position, 1);
    row->addWidget(m_time);
    auto* volumeRow = new QHBoxLayout;
    volumeRow->setContentsMargins(0, 0, 0, 0);
    volumeRow->addWidget(volumeCaption);
    volumeRow->addWidget(m_volume);
    volumeRow->addWidget(m_state, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2, 0, 0);
    column->addLayout(row);
    column->addLayout(volumeRow);

    connect(m_playPause, &QToolButton::clicked, this, &MediaControls::togglePlayPause);
    connect(m_stop, &QToolButton::clicked, m_player, &QMediaPlayer::stop);
    // Dragging moves the player once, where the slider is let go; a click on
    // the groove moves it at once.
    connect(m_position, &QSlider::sliderReleased, this, [this] { m_player->setPosition(m_position->value()); });
    // Any action other than a drag move, such as a page step from a click on the groove, seeks to
    // sliderPosition(), which already holds the new place when this signal fires, before value()
    // has changed.
    connect(m_position, &QSlider::actionTriggered, this, [this](int action) {
        if (action != QAbstractSlider::SliderMove)
            m_player->setPosition(m_position->sliderPosition());
    });
    // Percent back to the 0.0 to 1.0 scale of the audio output.
    connect(m_volume, &QSlider::valueChanged, this, [this](int value) { m_audio->setVolume(value / 100.0f); });

    connect(m_player, &QMediaPlayer::playbackStateChanged, this, &MediaControls::showPlaybackState);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, &MediaControls::showMediaStatus);
    connect(m_player, &QMediaPlayer::errorOccurred, this, &MediaControls::showError);
    connect(m_player, &QMediaPlayer::positionChanged, this, &MediaControls::showPosition);
    connect(m_player, &QMediaPlayer::durationChanged, this, &MediaControls::showDuration);
    connect(m_player, &QMediaPlayer::sourceChanged, this, [this] { m_failed = false; });
    // Called once so the button and the state line match a player that is already playing or
    // paused.
    showPlaybackState(m_player->playbackState());
}

void MediaControls::togglePlayPause()
{
    // Play is only asked for when a source is set; with none, the click does nothing.
    if (m_player->playbackState() == QMediaPlayer::PlayingState)
        m_player->pause();
    else if (!m_player->source().isEmpty())
        m_player->play();
}

QString MediaControls::stateText() const
{
    return m_state->text();
}

void MediaControls::showPlaybackState(QMediaPlayer::PlaybackState state)
{
    const bool playing = state == QMediaPlayer::PlayingState;
    m_playPause->setIcon(style()->standardIcon(playing ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
    const QString caption = playing ? tr("Pause") : tr("Play");
    m_playPause->setText(caption);
    m_playPause->setToolTip(caption);
    m_playPause->setAccessibleName(caption);
    m_stop->setEnabled(state != QMediaPlayer::StoppedState);
    // The button reflects every state, but a failure message stays until a new source clears
    // m_failed.
    if (m_failed)
        return;
    switch (state) {
    case QMediaPlayer::PlayingState:
        // Playing into no sound device plays nothing a person can hear.
        if (m_player->hasAudio() && QMediaDevices::audioOutputs().isEmpty())
            sayState(tr("No sound output was found: connect speakers or headphones to hear this file."));
        else
            sayState(tr("Playing"));
        break;
    case QMediaPlayer::PausedState: sayState(tr("Paused")); break;
    // Stopped with no source leaves the line blank.
    case QMediaPlayer::StoppedState: sayState(m_player->source().isEmpty() ? QString() : tr("Stopped")); break;
    }
}

void MediaControls::showMediaStatus(QMediaPlayer::MediaStatus status)
{
    if (status == QMediaPlayer::InvalidMedia && !m_failed) {
        m_failed = true;
        sayState(tr("This file cannot be played: it is damaged or of a kind no installed decoder knows."));
    } else if (status == QMediaPlayer::EndOfMedia && !m_failed) {
        sayState(tr("Finished"));
    } else if (status == QMediaPlayer::LoadedMedia && m_player->playbackState() == QMediaPlayer::PlayingState) {
        showPlaybackState(QMediaPlayer::PlayingState);
    }
}

void MediaControls::showError(QMediaPlayer::Error error, const QString& message)
{
    if (error == QMediaPlayer::NoError)
        return;
    // Set before the message so that later playback state changes do not overwrite it.
    m_failed = true;
    sayState(tr("This file cannot be played: %1").arg(message));
}

void MediaControls::showPosition(qint64 position)
{
    // While the user holds the handle, the slider is not moved under them; the time text still
    // updates.
    if (!m_position->isSliderDown())
        m_position->setValue(int(position));
    m_time->setText(MediaTime::progress(position, m_player->duration()));
}

void MediaControls::showDuration(qint64 duration)
{
    // A negative duration gives an empty 0..0 range.
    m_position->setRange(0, int(std::max<qint64>(0, duration)));
    m_time->setText(MediaTime::progress(m_player->position(), duration));
}

void MediaControls::sayState(const QString& text)
{
    m_state->setText(text);
    m_state->setToolTip(text);
}
