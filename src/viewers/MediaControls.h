#pragma once

#include <QMediaPlayer>
#include <QWidget>

class QAudioOutput;
class QLabel;
class QSlider;
class QToolButton;

// The row under a playing medium: play/pause, stop, the position with its
// times, the volume, and one line that says what the player is doing or why
// it cannot play. The player stays the window's; this row only drives it.
class MediaControls : public QWidget {
    Q_OBJECT
public:
    MediaControls(QMediaPlayer* player, QAudioOutput* audio, QWidget* parent = nullptr);

    // Play when paused or stopped, pause while playing.
    void togglePlayPause();
    // The line under the controls: the player's state or the last failure.
    QString stateText() const;

private:
    void showPlaybackState(QMediaPlayer::PlaybackState state);
    void showMediaStatus(QMediaPlayer::MediaStatus status);
    void showError(QMediaPlayer::Error error, const QString& message);
    void showPosition(qint64 position);
    void showDuration(qint64 duration);
    void sayState(const QString& text);

    QMediaPlayer* m_player;
    QAudioOutput* m_audio;
    QToolButton* m_playPause = nullptr;
    QToolButton* m_stop = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
    QSlider* m_volume = nullptr;
    QLabel* m_state = nullptr;
    bool m_failed = false;
};
