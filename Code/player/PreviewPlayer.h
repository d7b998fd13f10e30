// TPreviewPlayer: the preview as a component. It is given a video area to draw in and files to play, and
// hands its state up by signals: whether the logo takes the picture's place, the once-a-second position
// tick, and the display going back to zero when it stops. It knows nothing of the windows around it.
#pragma once

#include <QObject>

#include <cstdint>
#include <string>

class TMediaGraph;
class TPositionBar;
class TPreviewView;
class TScreenKeeper;

class TPreviewPlayer : public QObject {
    Q_OBJECT
  public:
    TPreviewPlayer(TPreviewView* videoWindow, QObject* parent = nullptr);

    // The graph that plays into the video area, and the position bar whose tick drives the display.
    TMediaGraph* const FilterGraph;
    TPositionBar* const dstrckbrMainform;

    // The file loaded into the graph, exactly as in its row; empty when nothing is loaded.
    std::string PlayingFile;
    // True while playback runs; false when paused or stopped.
    bool IsPlaying = false;

    // Unloads whatever is loaded, loads the file and plays it; a file that does not load fully is logged.
    void OpenAndPlay(const std::string& path);
    void PlayVideo();
    void PauseVideo();
    // Unloads the file and shows the logo; nothing when the graph is not active.
    void StopVideo();
    // Moves the playback position, leaving the stop position alone; EMediaError when nothing is loaded.
    void SeekToMs(int64_t milliseconds);
    // The same, where a failure changes nothing worth telling (the position simply stays).
    void SeekIgnoringErrors(int64_t milliseconds);
    // The playback position in whole seconds; 0 when nothing is loaded.
    int32_t PositionSeconds() const;
    // Ends the player while the video area still exists (the window closing, the program ending).
    void Shutdown();

  private:
    // Runs or pauses the graph when it is active; the logo gives way, or comes back when the player refuses.
    void ChangeState(void (TMediaGraph::*change)(), bool playing);
    // The screen stays on while a file plays, and may blank again once it does not.
    void KeepScreenWhilePlaying();

    TScreenKeeper* const ScreenKeeper;

  signals:
    // The logo is shown in the video area instead of the picture, or hidden.
    void LogoShown(bool shown);
    // Stopped: the position display goes back to zero (the clock too when withClock).
    void PositionReset(bool withClock);
    // Every second while playing: the position and the duration in milliseconds.
    void Tick(uint32_t positionMs, uint32_t durationMs);
};
