#pragma once

// The narrow view of the scope view that the main window's option side
// needs: per-panel draw records and levels, graticule refreshes, the view's
// overlay switches, zoom, the monitored audio pair and the data mode of the
// GL panels. The program's adapter passes each call to QScopeView; tests
// record the calls.

#include <functional>
#include <utility>

class QScopeView;

enum class ViewSwitch { ActionSafe, TitleSafe, PictureFrame, GraphicSafe, ActiveRegion, LockPanZoom };

class ScopeViewPort
{
public:
    virtual ~ScopeViewPort() = default;

    virtual void setDisplayCount(long count) = 0;
    virtual void setDrawInfo(int panel, int column, int row, unsigned type, unsigned flags,
                             unsigned intensity, unsigned quality, unsigned gratBrightness,
                             bool reposition) = 0;
    virtual void setDrawType(int panel, int column, int row, unsigned type, bool reposition) = 0;
    virtual void setSingleDrawType(unsigned type) = 0;
    virtual void setDrawFlags(int panel, unsigned word, bool send) = 0;
    virtual unsigned getDrawFlags(int panel) = 0;
    virtual void setQuality(int panel, unsigned value) = 0;
    virtual void setIntensity(int panel, unsigned value) = 0;
    virtual void setGratBrightness(int panel, unsigned value) = 0;
    virtual void delayedReposition() = 0;
    virtual void forceUpdateGraticule(int panel) = 0;
    virtual void forceUpdateGraticules() = 0;
    virtual void setViewSwitch(ViewSwitch which, bool on) = 0;
    virtual bool viewSwitch(ViewSwitch which) = 0;
    virtual void setZoomLevel(int panel, double zoom) = 0;
    virtual void setAudioMon(int pair) = 0;
    // Data mode of all six GL panels; switching it on also ends any pan or
    // zoom drag on each.
    virtual void setDataMode(bool on) = 0;
    virtual bool isFrozen() = 0;
};

// The program's port: every call goes to the view the getter names at that
// moment (the window builds its view after the option side); a null view
// takes none.
class QScopeViewPort : public ScopeViewPort
{
public:
    explicit QScopeViewPort(std::function<QScopeView *()> view) : m_view(std::move(view)) {}

    void setDisplayCount(long count) override;
    void setDrawInfo(int panel, int column, int row, unsigned type, unsigned flags, unsigned intensity,
                     unsigned quality, unsigned gratBrightness, bool reposition) override;
    void setDrawType(int panel, int column, int row, unsigned type, bool reposition) override;
    void setSingleDrawType(unsigned type) override;
    void setDrawFlags(int panel, unsigned word, bool send) override;
    unsigned getDrawFlags(int panel) override;
    void setQuality(int panel, unsigned value) override;
    void setIntensity(int panel, unsigned value) override;
    void setGratBrightness(int panel, unsigned value) override;
    void delayedReposition() override;
    void forceUpdateGraticule(int panel) override;
    void forceUpdateGraticules() override;
    void setViewSwitch(ViewSwitch which, bool on) override;
    bool viewSwitch(ViewSwitch which) override;
    void setZoomLevel(int panel, double zoom) override;
    void setAudioMon(int pair) override;
    void setDataMode(bool on) override;
    bool isFrozen() override;

private:
    std::function<QScopeView *()> m_view;
};
