// The preview player's operations, and the trim bar's arithmetic between handle positions and seconds.
#include "PreviewPlayer.h"

#include "MediaGraph.h"
#include "PreviewState.h"
#include "PreviewView.h"
#include "ScreenKeeper.h"
#include "TrimBar.h"
#include "Unit_AppFunc.h"

#include <cmath>

int32_t TrimDuration = 0;
std::string StopAtTime;
bool SeekOnStartMove = false;

namespace {

constexpr int W = TTrimBar::BarWidth;
constexpr int H1 = TTrimBar::HandleWidth;
constexpr int H2 = TTrimBar::HandleWidth;

// Round to the nearest integer, halves to the even neighbour.
int RoundHalfEven(double value) {
    const double floor = std::floor(value);
    const double fraction = value - floor;
    if (fraction > 0.5) return int(floor) + 1;
    if (fraction < 0.5) return int(floor);
    return std::fmod(floor, 2.0) == 0.0 ? int(floor) : int(floor) + 1;
}

} // namespace

int32_t TrimStartSeconds(int l1, int32_t duration) {
    const int64_t percent = int64_t(l1 + H1 - 22) * 121 / W;
    return int32_t(percent * duration / 100);
}

int32_t TrimEndSeconds(int l2, int32_t duration) {
    const int64_t percent = int64_t(l2 + H2 - 22 - H1) * 121 / W;
    return int32_t(percent * duration / 100);
}

int TrimPanel2Width(int32_t start, int32_t duration) {
    return RoundHalfEven(double(start) / double(duration) * (W - 2 - 2 * H1)) + 1;
}

int TrimPanel3Width(int32_t end, int32_t duration) {
    return (W - H1 - H2 - 2) - RoundHalfEven(double(end) / double(duration) * (W - 2 - H1 - H2)) + 1;
}

TPreviewPlayer::TPreviewPlayer(TPreviewView* videoWindow, QObject* parent)
    : QObject(parent),
      // A child of the video area, so the player is gone before the area it draws into.
      FilterGraph(new TMediaGraph(videoWindow)), dstrckbrMainform(new TPositionBar(FilterGraph, this)),
      ScreenKeeper(new TScreenKeeper(this)) {
    FilterGraph->SetVideoWindow(videoWindow);
    connect(dstrckbrMainform, &TPositionBar::Timer, this, &TPreviewPlayer::Tick);
}

void TPreviewPlayer::OpenAndPlay(const std::string& path) {
    TMediaGraph* graph = FilterGraph;
    graph->SetActive(false);
    graph->ClearGraph();
    int result = -1;
    try {
        graph->SetActive(true);
        result = graph->RenderFile(path);
        PlayingFile = path;
    } catch (const EMediaError&) {
        PlayingFile.clear();
    }
    if (result != TMediaGraph::RenderOk) {
        TAppFunc().WriteLog("Playing Video error.");
        graph->ClearGraph();
        KeepScreenWhilePlaying();
        return;
    }
    // The graph is active and holds the file: playing it is what Play does.
    PlayVideo();
}

void TPreviewPlayer::ChangeState(void (TMediaGraph::*change)(), bool playing) {
    if (!FilterGraph->GetActive()) return;
    try {
        (FilterGraph->*change)();
        IsPlaying = playing;
        emit LogoShown(false);
    } catch (const EMediaError&) {
        emit LogoShown(true);
    }
    KeepScreenWhilePlaying();
}

void TPreviewPlayer::KeepScreenWhilePlaying() {
    ScreenKeeper->Hold(IsPlaying && FilterGraph->GetActive());
}

void TPreviewPlayer::PlayVideo() {
    ChangeState(&TMediaGraph::Run, true);
}

void TPreviewPlayer::PauseVideo() {
    ChangeState(&TMediaGraph::Pause, false);
}

void TPreviewPlayer::StopVideo() {
    if (!FilterGraph->GetActive()) return;
    try {
        FilterGraph->Stop();
        FilterGraph->SetActive(false);
        FilterGraph->ClearGraph();
        PlayingFile.clear();
        IsPlaying = false;
        emit LogoShown(true);
        dstrckbrMainform->Position = 0;
        emit PositionReset(true);
    } catch (const EMediaError&) {
        emit LogoShown(true);
        emit PositionReset(false);
    }
    KeepScreenWhilePlaying();
}

void TPreviewPlayer::SeekToMs(int64_t milliseconds) {
    FilterGraph->SetCurrentPosition(milliseconds * 10000);
}

void TPreviewPlayer::SeekIgnoringErrors(int64_t milliseconds) {
    try {
        SeekToMs(milliseconds);
    } catch (const EMediaError&) {
        // Nothing loaded, or the player refused: the position simply stays.
    }
}

int32_t TPreviewPlayer::PositionSeconds() const {
    return int32_t(FilterGraph->GetCurrentPosition() / 10000000);
}

void TPreviewPlayer::Shutdown() {
    ScreenKeeper->Hold(false);
    FilterGraph->Shutdown();
}
