// Key commands: the key table's action carried out on the window.
#include "keytable.h"
#include "mainwindow.h"

#include "audiometerctrl.h"
#include "boardgateway.h"
#include "dim.h"
#include "mediacmdblock.h"
#include "monitorcommand.h"
#include "panelscopetype.h"
#include "panelsurface.h"
#include "quadrantstore.h"
#include "scopeconfig.h"
#include "shaderconfig.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QList>
#include <QPointer>

int nX = 0;
int nY = 0;

namespace {

int g_keyCommandDepth = 0; // GUI thread only

// The show slot of the scope type the key names, with the current quadrant.
void showQuadrantScope(MainWindow &w, int show)
{
    if (const scopetype::Row *row = scopetype::find(show))
        PanelScopeType(&w).show(nX, nY, row->slot);
}

// The window composes the new layout once, when it is complete, and its
// scope panels paint it then. On its way the layout change runs event loops
// of its own (the configuration window reloads its quadrant): a compose or
// a panel's paint in one of them would show the old layout again, or half
// the new one with a black panel, and the key would wait for it. The update
// requests of the window and of the panels' windows are held meanwhile and
// sent again at the end; what was marked for repainting stays marked. The
// filter sits on the application: the key arrives through the window's own
// filter, whose list must not change under it.
class HeldCompose : public QObject
{
public:
    explicit HeldCompose(QWidget &window) : m_window(window) { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldCompose() override
    {
        QCoreApplication::instance()->removeEventFilter(this);
        if (m_held)
            QCoreApplication::postEvent(&m_window, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
        for (const QPointer<PanelSurface> &panel : qAsConst(m_heldPanels))
            if (panel)
                QCoreApplication::postEvent(panel, new QEvent(QEvent::UpdateRequest), Qt::LowEventPriority);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::UpdateRequest)
            return false;
        if (watched == &m_window) {
            m_held = true;
            return true;
        }
        if (auto *panel = qobject_cast<PanelSurface *>(watched)) {
            if (!m_heldPanels.contains(panel))
                m_heldPanels.append(panel);
            return true;
        }
        return false;
    }

private:
    QWidget &m_window;
    bool m_held = false;
    QList<QPointer<PanelSurface>> m_heldPanels;
};

void setPanelLayout(MainWindow &w, QScopeConfig *config, int count)
{
    HeldCompose held(w);
    if (config) {
        config->m_displayCount = count;
        switch (count) {
        case 1: config->onDisplay1(); break;
        case 2: config->onDisplay2(); break;
        case 4: config->onDisplay4(); break;
        default: config->onDisplay6(); break;
        }
    }
    emit w.updateDisplayCount();
}

} // namespace

bool keyCommandRunning()
{
    return g_keyCommandDepth > 0;
}

int MainWindow::kvKeyCommand(int key, Qt::KeyboardModifiers modifiers, QWidget *)
{
    struct Depth {
        Depth() { ++g_keyCommandDepth; }
        ~Depth() { --g_keyCommandDepth; }
    } depth;
    const bool keypad = modifiers.testFlag(Qt::KeypadModifier);
    const KeyAction action = keyAction(keyUnshifted(key, keypad), keyModifierCode(modifiers), keypad);

    char name[8] = {};

    switch (action.kind) {
    case KeyAction::None:
        break;
    case KeyAction::SelectQuadrant:
        nX = action.a;
        nY = action.b;
        break;
    case KeyAction::FrameGrab:
        snapShot(action.a);
        break;
    case KeyAction::PanelLayout:
        setPanelLayout(*this, m_scopeConfig, action.a);
        break;
    case KeyAction::LoadPreset:
    case KeyAction::SavePreset:
        qsnprintf(name, sizeof name, "%d.ini", action.a);
        if (action.kind == KeyAction::LoadPreset)
            loadDefaultPreset(name);
        else
            saveDefaultPreset(name);
        break;
    case KeyAction::ScopeType:
        QuadrantStore::storeType(nX, nY, action.a);
        showQuadrantScope(*this, action.b);
        QCoreApplication::processEvents();
        break;
    case KeyAction::ShowData:
        showData();
        break;
    case KeyAction::MeterFreeze:
        pressFreeze();
        break;
    case KeyAction::MonitorMode: {
        MEDIACMD cmd = board::monitorModeBlock(action.a);
        SetMode(&cmd);
        // The dialog's list follows the key and re-sends the mode with its
        // own parameters when its entry changes.
        if (m_shaderConfig)
            m_shaderConfig->setByKeyCommand(action.a);
        break;
    }
    case KeyAction::FreezeMode: {
        MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_FREEZE_MODE, MCMD_MASK_VALUE_TEXT);
        cmd.value2 = action.a;
        SetMode(&cmd);
        break;
    }
    case KeyAction::ToggleModeWord: {
        MEDIACMD cmd = mediaCmdGet(MCV_MODE_WORD, MCMD_MASK_VALUE);
        SetMode(&cmd);
        cmd.command = MCMD_SET_VALUE;
        cmd.value = cmd.value == 7 ? 3 : 7;
        SetMode(&cmd);
        break;
    }
    case KeyAction::DimDialog:
        if (openDim()) {
            updateDimness();
            repaint();
        }
        break;
    case KeyAction::FullScreen:
        onDoubleClick();
        break;
    }
    return 1;
}

int MainWindow::kvKeyCommand(QKeyEvent *event, QWidget *widget)
{
    return kvKeyCommand(event->key(), event->modifiers(), widget);
}
