// The "Scope Config" window: construction, layout buttons, tiles, geometry,
// quadrant selection and loading.
#include "scopeconfig.h"

#include "boardgateway.h"
#include "controlgroup.h"
#include "dim.h"
#include "imagebutton.h"
#include "optioncatalogue.h"
#include "optionword.h"
#include "scopetypes.h"
#include "scopewidget.h"
#include "settingsvmo.h"
#include "shaderconfig.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QPainter>
#include <QScreen>

namespace {

const QString kGroup = QStringLiteral("quadrants");
const QString kCountKey = QStringLiteral("count_quad");
const QString kLastKey = QStringLiteral("last_quad");
const QString kTypeKey = QStringLiteral("type");

const QColor kConfigBackground(55, 55, 55);
constexpr int kWideWidth = 1576;
constexpr int kNarrowWidth = 1256;
constexpr int kHeight = 480;
constexpr int kButtonWidth = 100;
constexpr int kButtonHeight = 48;
constexpr int kButtonLeft = 8;
constexpr int kButtonStep = 107;
// The option group is wide enough for the longest gamut names beside
// the first column, left of its two columns of type buttons.
constexpr int kPanelRight = 648;
constexpr int kPanelTop = 50;
constexpr int kPanelWidth = 632;
constexpr int kPanelHeight = 424;
constexpr int kTileLeft = 8;
constexpr int kTileTop = 48;
// The tiles keep left of the option group: every layout's grid ends
// kGridMargin - kTileLeft from the window's right, 8 pixels short of the group.
constexpr int kGridMargin = 664;
constexpr int kGridBottom = 56;
constexpr int kSingleTileHeight = 428;
// The three-panel map: a column of small tiles beside a large one.
constexpr int kSmallTileWidth = 212;
constexpr int kSmallTileHeight = 142;
constexpr int kLargeTileLeft = 220;
constexpr int kLargeTileHeight = 426;

// Layout buttons in their order: panel count and image.
struct LayoutButton {
    int count;
    const char *image;
    const char *slot;
};
const LayoutButton kLayoutButtons[] = {
    {1, ":/image/quad1.png", SLOT(onDisplay1())},
    {2, ":/image/quad2.png", SLOT(onDisplay2())},
    {3, nullptr, nullptr}, // no button is ever made for three panels
    {4, ":/image/quad4.png", SLOT(onDisplay4())},
    {6, ":/image/quad6.png", SLOT(onDisplay6())},
};

// Quadrants in tile creation order.
const QPoint kTileOrder[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};

int digit(const QString &text, int i)
{
    if (i >= text.size() || !text.at(i).isDigit())
        return 0;
    return text.at(i).digitValue();
}

bool tileShown(int count, int column, int row)
{
    switch (count) {
    case 1: return column == 0 && row == 0;
    case 2: return row == 0 && column < 2;
    case 3: return row == 0 || column == 1;
    case 4: return column < 2;
    default: return true;
    }
}

} // namespace

QScopeConfig::QScopeConfig(QString name, QWidget *parent)
    : QToolWidget(name, parent),
      m_store([this](int column, int row) { return getScope(column, row) != nullptr; })
{
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    if (m_store.createDefaults())
        m_displayCount = 6;

    for (int i = 0; i < int(std::size(kLayoutButtons)); ++i) {
        const LayoutButton &b = kLayoutButtons[i];
        if (!b.image)
            continue;
        m_buttons[i] = new QImageButton(QString::fromLatin1(b.image), this);
        if (b.count == 1)
            m_buttons[i]->setFocusPolicy(Qt::NoFocus);
        connect(m_buttons[i], SIGNAL(clicked()), this, b.slot);
    }

    m_optionGroup = new QControlGroup(true, this);
    m_optionGroup->setChannel(reinterpret_cast<void *>(g_dChanInt));
    m_optionGroup->setSelected(QControlGroup::Vector, false);
    m_optionGroup->hideDataAndSetup();

    for (int id = 0; id < int(std::size(kTileOrder)); ++id) {
        const QPoint q = kTileOrder[id];
        auto *tile = new QScopeWidget(id, q.x(), q.y(), this);
        connect(tile, &QScopeWidget::clicked, this, &QScopeConfig::onScopeClicked);
        m_tiles.append(tile);
        const QVariant type = m_store.scopeValue(kTypeKey, q.x(), q.y());
        tile->setQuadType(type.isValid() ? optionInt(type) : -1);
    }

    setVisible(restoreState());
    connectSignals();
    restoreLastQuadrant();

    {
        QSettingsVmo settings;
        const QString countPath = kGroup + '/' + kCountKey;
        if (settings.contains(countPath)) {
            m_displayCount = settings.value(countPath).toInt();
            if (m_displayCount != 6)
                updateVisible();
        }
    }
    setLayoutButtons(m_displayCount);
    updateSize();

    if (parent) {
        // Unique: a window rebuilt under the same parent never doubles them.
        const auto unique = Qt::ConnectionType(Qt::AutoConnection | Qt::UniqueConnection);
        connect(this, SIGNAL(updateCount()), parent, SLOT(updateCount()), unique);
        // Each scope type's show signal to the window's slot of that name (two
        // types share one; the unique connection makes it once).
        for (const scopetype::Row *type = scopetype::begin(); type != scopetype::end(); ++type) {
            if (!type->slot)
                continue;
            const QByteArray signature = QByteArray(type->slot) + "(int,int)";
            connect(this, QByteArray("2" + signature).constData(), parent,
                    QByteArray("1" + signature).constData(), unique);
        }
        connect(this, SIGNAL(toggleUpdateAVHal(int,bool)), parent, SLOT(toggleUpdateAVHal(int,bool)),
                unique);
    }
}

void QScopeConfig::restoreLastQuadrant()
{
    QSettingsVmo settings;
    const QString lastPath = kGroup + '/' + kLastKey;
    const QString last = settings.contains(lastPath) ? settings.value(lastPath).toString()
                                                     : QStringLiteral("00");
    if (QScopeWidget *tile = getScope(digit(last, 0), digit(last, 1)))
        tile->setSelected(true, true);
}

QImageButton *QScopeConfig::layoutButton(int count) const
{
    for (int i = 0; i < int(std::size(kLayoutButtons)); ++i)
        if (kLayoutButtons[i].count == count)
            return m_buttons[i];
    return nullptr;
}

void QScopeConfig::setLayoutButtons(int count)
{
    const int selected = (count == 6 || count == 4 || count == 3 || count == 2) ? count : 1;
    for (int i = 0; i < int(std::size(kLayoutButtons)); ++i)
        if (m_buttons[i])
            m_buttons[i]->setSelected(kLayoutButtons[i].count == selected);
}

QScopeWidget *QScopeConfig::getSelected() const
{
    for (QScopeWidget *tile : m_tiles)
        if (tile->selected())
            return tile;
    return nullptr;
}

QScopeWidget *QScopeConfig::getScope(int column, int row) const
{
    for (QScopeWidget *tile : m_tiles)
        if (tile->column() == column && tile->row() == row)
            return tile;
    return nullptr;
}

void QScopeConfig::closing()
{
    QToolWidget::closing();
}

void QScopeConfig::reposition()
{
    const int w = width();
    const int h = height();
    int left = kButtonLeft;
    for (QImageButton *button : m_buttons) {
        if (!button)
            continue;
        button->setGeometry(left, 0, kButtonWidth, kButtonHeight);
        left += kButtonStep;
    }
    if (m_optionGroup)
        m_optionGroup->setGeometry(w - kPanelRight, kPanelTop, kPanelWidth, kPanelHeight);

    int cw = 0, ch = 0, y0 = kTileTop;
    switch (m_displayCount) {
    // One tile as wide as the others' grid: a wider one would lie over the
    // option group's check boxes.
    case 1: cw = w - kGridMargin; ch = kSingleTileHeight; break;
    case 2: {
        const int q = (h - kGridBottom) / 4;
        cw = (w - kGridMargin) / 2;
        ch = h - kGridBottom - 2 * q;
        y0 = q + kTileTop;
        break;
    }
    case 3: cw = kSmallTileWidth; ch = kSmallTileHeight; break;
    case 4: cw = (w - kGridMargin) / 2; ch = (h - kGridBottom) / 2; break;
    default: cw = (w - kGridMargin) / 3; ch = (h - kGridBottom) / 2; break;
    }
    for (QScopeWidget *tile : m_tiles) {
        const int c = tile->column();
        const int r = tile->row();
        if (m_displayCount == 3) {
            if (r == 0)
                tile->setGeometry(kTileLeft, kTileTop + c * ch, cw, ch);
            else
                tile->setGeometry(kLargeTileLeft, kTileTop, w - kGridMargin + kTileLeft - kLargeTileLeft,
                                  kLargeTileHeight);
        } else {
            tile->setGeometry(kTileLeft + c * cw, y0 + r * ch, cw, ch);
        }
    }
}

void QScopeConfig::updateVisible()
{
    QScopeWidget *remembered = getSelected();
    for (QScopeWidget *tile : m_tiles) {
        const QVariant type = m_store.scopeValue(kTypeKey, tile->column(), tile->row());
        const bool shown = tileShown(m_displayCount, tile->column(), tile->row());
        tile->setVisible(shown);
        if (shown && m_displayCount != 1)
            tile->setQuadType(type.isValid() ? optionInt(type) : -1);
        if (!tile->isVisible())
            tile->setSelected(false, true);
    }
    if (remembered && !remembered->isVisible())
        loadQuadrant(0, 0);
}

void QScopeConfig::updateSize()
{
    setFixedSize(m_displayCount == 6 ? kWideWidth : kNarrowWidth, kHeight);
    reposition();
}

void QScopeConfig::showQuads(int count)
{
    m_displayCount = count;
    // Through the open settings object: the file is written a moment later,
    // not on the way of the layout key.
    writeSettings(kGroup, [count](QSettings &settings) { settings.setValue(kCountKey, count); });
    updateVisible();
}

void QScopeConfig::showDisplayCount(int count)
{
    m_displayCount = count;
    if (count == m_switching)
        return;
    setLayoutButtons(count);
    updateVisible();
    updateSize();
}

void QScopeConfig::switchLayout(int count)
{
    setLayoutButtons(count);
    showQuads(count);
    updateSize();
    const int outer = m_switching;
    m_switching = count;
    emit updateCount();
    m_switching = outer;
}

void QScopeConfig::onDisplay1() { switchLayout(1); }
void QScopeConfig::onDisplay2() { switchLayout(2); }
void QScopeConfig::onDisplay31() { switchLayout(3); }
void QScopeConfig::onDisplay4() { switchLayout(4); }
void QScopeConfig::onDisplay6() { switchLayout(6); }

void QScopeConfig::onDisplayShader()
{
    QShaderConfig dialog(nullptr);
    dialog.exec();
}

void QScopeConfig::onScopeClicked(int column, int row)
{
    for (QScopeWidget *tile : m_tiles) {
        if (tile->column() == column && tile->row() == row)
            loadQuadrant(column, row);
        else
            tile->setSelected(false, true);
    }
}

// The keys whose push reaches the main window like a user change, with the
// window signal each push produces. The picture's view switches are the
// quadrant's: only a quadrant that shows the picture pushes them into the
// view (another's wait in the store for its own picture).
static const char *forwardedSignal(const QString &key, bool picture)
{
    static const struct {
        const char *key;
        const char *signal;
        bool view;
    } kForwarded[] = {
#define VIREMO_VIEW(slot, signal, key, ...) {key, #signal "(int,int,bool)", true},
        VIREMO_VIEW_OPTIONS(VIREMO_VIEW)
#undef VIREMO_VIEW
        {"showcurve", "toggleHSShowCurve(int,int,bool)", false}};
    for (const auto &f : kForwarded)
        if (key == QLatin1String(f.key))
            return picture || !f.view ? f.signal : nullptr;
    return nullptr;
}

void QScopeConfig::pushValue(const QString &key, const QVariant &value, bool picture)
{
    QControlGroup *panel = m_optionGroup;
    // The fields this window pushes into the panel's drop-downs (the panel
    // reloads the others itself), then the drop-downs of no field.
    static const QStringList kDropDowns = [] {
        QStringList keys;
#define VIREMO_PUSHED_Pushed(key) keys.append(QStringLiteral(key));
#define VIREMO_PUSHED_Reloaded(key)
#define VIREMO_FIELD(slot, key, kind, control, field, shift, graticule, types, quiet, load, ...) \
    VIREMO_PUSHED_##load(key)
        VIREMO_FIELD_OPTIONS(VIREMO_FIELD)
#undef VIREMO_FIELD
#undef VIREMO_PUSHED_Reloaded
#undef VIREMO_PUSHED_Pushed
#define VIREMO_TYPE(slot, key, ...) keys.append(QStringLiteral(key));
        VIREMO_TYPE_OPTIONS(VIREMO_TYPE)
#undef VIREMO_TYPE
        return keys;
    }();
    if (key == QLatin1String("intensity")) {
        panel->setIntesity(optionInt(value, 50));
    } else if (key == QLatin1String("quality")) {
        panel->setQuality(optionInt(value, 100));
    } else if (key == QLatin1String("gratBrightness")) {
        panel->setGratBrightness(optionInt(value, 50));
    } else if (key == QLatin1String("8bitprocessing")) {
        panel->setToggleValue(key, value.isValid() ? value.toBool() : true);
    } else if (kDropDowns.contains(key) || key.contains(QLatin1String("syncpos"))) {
        panel->setDropDownValue(key, optionInt(value));
    } else if (key == QLatin1String("synccapturevalue")) {
        panel->setDropDownValue(key, int(value.toFloat()));
    } else if (key == QLatin1String("syncsrcclock")) {
        panel->setStringValue(key, value.toString());
    } else if (key == QLatin1String("showparade")) {
        const int type = panel->currentType();
        if (type == QControlGroup::Wave || type == QControlGroup::WaveRGB) {
            QScopeWidget *tile = getSelected();
            const char *own = type == QControlGroup::Wave ? "showparadeycbcr" : "showparadergb";
            panel->setToggleValue(key, scopeValue(QString::fromLatin1(own), tile).toBool());
        }
    } else if (const char *signal = forwardedSignal(key, picture)) {
        if (!value.isValid()) {
            panel->setToggleValue(key, false);
            return;
        }
        // This push reaches the main window like a user change.
        QObject *receiver = parent();
        const QByteArray sig = QByteArray("2") + signal;
        const QByteArray slot = QByteArray("1") + signal;
        if (receiver)
            connect(this, sig.constData(), receiver, slot.constData(), Qt::UniqueConnection);
        panel->setToggleValue(key, value.toBool());
        if (receiver)
            disconnect(this, sig.constData(), receiver, slot.constData());
    } else {
        panel->setToggleValue(key, value.isValid() ? value.toBool() : false);
    }
}

void QScopeConfig::loadQuadrant(int column, int row)
{
    QScopeWidget *tile = getScope(column, row);
    if (!tile)
        return;
    if (!tile->selected())
        tile->setSelected(true, false);
    m_reloadOnShow = false;
    disconnectSignals();
    const QVariant type = m_store.scopeValue(kTypeKey, column, row);
    // A quadrant without a type shows "N/A" on its tile and in the panel
    // alike: nothing is selected in the panel for it.
    tile->setQuadType(type.isValid() ? optionInt(type) : -1);
    // The panel runs the event loop while it takes the type: a remote
    // setting queued behind this load is stored there. The quadrant is read
    // after it, in one read (the list carries every key in order), so no
    // value read before is pushed back over it.
    if (type.isValid())
        m_optionGroup->setSelected(QControlGroup::Control(optionInt(type)), false);
    int unused = -1;
    const QScopeParamList params = m_store.scopeParams(column, row, 0, &unused);
    const bool picture = showsPicture(tile);
    for (const QScopeParam &param : params) {
        if (param.name == QLatin1String("quad"))
            continue;
        pushValue(param.name, param.value, picture);
    }
    const QVariant zoom = scopeValue(QStringLiteral("zoomlevel"), tile);
    m_optionGroup->setZoomLevel(zoom.isValid() ? zoom.toDouble() : 1.0);
    connectSignals();
}

// A reload pushes every stored value through the panel, about a millisecond
// of the GUI thread: a closed window leaves it to its opening, so a remote
// client's stream of settings does not spend the GUI thread on it.
void QScopeConfig::showStoredValues(int column, int row)
{
    const QScopeWidget *tile = getSelected();
    if (!tile || tile->column() != column || tile->row() != row)
        return;
    if (isVisible())
        loadQuadrant(column, row);
    else
        m_reloadOnShow = true;
}

void QScopeConfig::centerOnScreen()
{
    QScreen *screen = nullptr;
    if (parentWidget())
        screen = parentWidget()->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QPoint centre = screen->geometry().center();
    move(centre.x() - width() / 2, centre.y() - height() / 2);
}

void QScopeConfig::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), kConfigBackground);
    kvDrawDim(&painter, rect());
}

void QScopeConfig::resizeEvent(QResizeEvent *)
{
    reposition();
}

void QScopeConfig::showEvent(QShowEvent *event)
{
    QToolWidget::showEvent(event);
    if (pos().x() <= 0 || pos().y() <= 0)
        centerOnScreen();
    if (m_reloadOnShow) {
        if (const QScopeWidget *tile = getSelected())
            loadQuadrant(tile->column(), tile->row());
        m_reloadOnShow = false;
    }
}
