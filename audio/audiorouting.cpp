/*
 * Turns clicks on a matrix of cells into source masks and sends them to the board. A click flips
 * the cell, which reports its coordinates to the widget; the widget updates the scene table, sends
 * the scene's words and saves it. Choosing a scene runs the other way: the table's words set the
 * cells and are sent again. The scene list's row index doubles as the scene number throughout,
 * with row 0 as the fixed identity. The range list affects only size and visibility, so hidden
 * cells keep their routing.
 */
#include "audiorouting.h"

#include "VmoStyle.h"
#include "appfont.h"
#include "boardgateway.h"
#include "dim.h"
#include "mediacmdblock.h"
#include "settingsvmo.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QTreeWidget>

namespace {

const QColor kWindowColour(55, 55, 55);
const QColor kBandColour(25, 25, 25);
const QColor kCellColour(238, 238, 238);
constexpr int kBlockAlpha = 55;
// Left and top of cell (0, 0). The number bands begin one cell earlier, at 32, and the titles are
// placed relative to this point too.
constexpr int kMatrixOrigin = 56;
constexpr uint32_t kRouteMask = MCMD_MASK_VALUE_TEXT | MCMD_VALID_VALUE2;
constexpr int kRangeFontSize = 12;
constexpr int kNumberFontSize = 11;
constexpr int kTitleFontSize = 18;
constexpr int kSceneFontSize = 14;
const QString kRangeKey = QStringLiteral("audio_range");
const QString kLastSceneKey = QStringLiteral("scenes/last_scene");
const char *const kSceneOn = ":/image/scene_on.png";
const char *const kSceneOff = ":/image/scene_off.png";
const char *const kRangeStyle = "color: rgb(255, 255, 255);\nbackground-color: rgb(70, 70, 70);\n"
                                "alternate-background-color: rgb(10, 10, 10);\nselection-color: rgb(0, 0, 0);\n"
                                "selection-background-color: rgb(73, 238, 255);\n"
                                "border: 1px solid rgb(73, 238, 255);\nfont: %1pt \"%2\";";

struct RangeSize {
    int range;
    int width;
    int height;
};
const RangeSize kRangeSizes[] = {{8, 380, 320}, {16, 580, 460}, {24, 770, 660}, {32, 960, 860}};
// Used when the current range matches no row of the table, so the window still gets a workable
// size.
const RangeSize kOtherRange = {0, 580, 460};

// Sends one output's complete source mask, replacing single-source commands with one word. Nothing
// is sent while g_dChanInt is 0.
void sendRoute(int output, uint32_t mask)
{
    if (g_dChanInt == 0)
        return;
    MEDIACMD cmd = mediaCmdValue(MCMD_SET_VALUE, MCV_AUDIO_ROUTE, kRouteMask);
    cmd.extra3 = output;
    // The cast keeps all 32 bits, so a mask with the top bit set travels as a negative number.
    cmd.value = int32_t(mask);
    SetMode(&cmd);
}

QRect box(int left, int top, int right, int bottom)
{
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

// The button's own click leads to toggle(), which emits the three-argument clicked() with matrix
// coordinates. Note that x() and y() on this class return those coordinates and hide the pixel
// position of QWidget.
QAudioSelector::QAudioSelector(int x, int y, QWidget *parent) : QPushButton(parent), m_x(x), m_y(y)
{
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, &QAudioSelector::toggle);
}

void QAudioSelector::toggle()
{
    m_checked = !m_checked;
    // Painted before the signal goes out, since the receiver may set the cell again: on the
    // default scene it puts the whole identity back.
    repaint();
    emit clicked(m_x, m_y, m_checked);
}

void QAudioSelector::resizeEvent(QResizeEvent *)
{
    // A painter cannot draw on an empty pixmap, so an empty cell keeps no cached ring and
    // paintEvent() skips it.
    if (size().isEmpty()) {
        m_circle.reset();
        return;
    }
    m_circle = std::make_unique<QPixmap>(size());
    m_circle->fill(Qt::transparent);
    QPainter painter(m_circle.get());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kCellColour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(kBandColour);
    painter.drawEllipse(6, 6, width() - 12, height() - 12);
}

void QAudioSelector::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (!isEnabled()) {
        // Painting a disabled cell also clears its state, so enabling it later does not bring back
        // an old check mark.
        m_checked = false;
        painter.setOpacity(0.2);
    }
    if (m_circle)
        painter.drawPixmap(0, 0, *m_circle);
    if (m_checked) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(kCellColour);
        painter.drawEllipse(8, 8, width() - 16, height() - 16);
    }
    // Full opacity returns before the dim overlay, otherwise a disabled cell would be dimmed at
    // only a fifth of the strength.
    painter.setOpacity(1.0);
    kvDrawDim(&painter, rect());
}

// Builds the cells, the range list and the scene list before applying any state. Each signal is
// connected only after its list has been filled, so filling triggers no sending or saving.
QAudioChannelsWidget::QAudioChannelsWidget(QString title, QWidget *parent) : QToolWidget(title, parent)
{
    m_cells.reserve(size_t(kMaxRouting * kMaxRouting));
    // Rows form the outer loop because channelAt() computes its index as y * kMaxRouting + x.
    for (int y = 0; y < kMaxRouting; ++y) {
        for (int x = 0; x < kMaxRouting; ++x) {
            auto *cell = new QAudioSelector(x, y, this);
            connect(cell, qOverload<int, int, bool>(&QAudioSelector::clicked), this,
                    &QAudioChannelsWidget::channelToggled);
            m_cells.push_back(cell);
        }
    }

    m_range = new QComboBox(this);
    const QString family = appFont(this).family();
    m_range->setStyleSheet(QString::fromLatin1(kRangeStyle)
                               .arg(validateFontSize(validateFontSize(kRangeFontSize)))
                               .arg(family));
    for (const RangeSize &r : kRangeSizes)
        m_range->addItem(tr(QByteArray::number(r.range).constData()), r.range);
    {
        QSettingsVmo settings;
        // The setting holds the list index, not the range: 2 means 24. A stored index outside the
        // list falls back to 0, which is range 8.
        const int index = settings.value(kRangeKey, 0).toInt();
        m_range->setCurrentIndex(index >= 0 && index < m_range->count() ? index : 0);
    }
    // Connected after the restore above. An earlier connection would write the setting back and
    // reach reposition() while m_sceneList is still null.
    connect(m_range, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &QAudioChannelsWidget::onAudioRangeChanged);

    m_sceneList = new QTreeWidget(this);
    if (g_pVmoStyle)
        m_sceneList->setStyle(g_pVmoStyle);
    m_sceneList->setColumnCount(1);
    m_sceneList->setHeaderLabel(QStringLiteral("Scene"));
    m_sceneList->header()->hide();
    m_sceneList->header()->setSectionResizeMode(QHeaderView::Stretch);
    m_sceneList->setRootIsDecorated(false);
    m_sceneList->setAllColumnsShowFocus(true);
    m_sceneList->setAlternatingRowColors(false);
    m_sceneList->setFocusPolicy(Qt::NoFocus);
    m_sceneList->setFrameShape(QFrame::NoFrame);
    m_sceneList->setSelectionMode(QAbstractItemView::NoSelection);
    m_sceneList->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sceneList->setAttribute(Qt::WA_Hover, false);
    m_sceneList->setStyleSheet(QVmoStyle::treeStyle(10));
    m_sceneList->setIconSize(QSize(15, 24));

    loadScenes();
    connect(m_sceneList, &QTreeWidget::currentItemChanged, this, &QAudioChannelsWidget::onSceneChanged);
    // Making a stored scene current runs onSceneChanged(), which loads and sends it. With 0 or a
    // value outside the list nothing is selected here, and updateChannelCount() then picks the
    // default row.
    const int last = QSettingsVmo().value(kLastSceneKey, 0).toInt();
    if (last > 0 && last < m_sceneList->topLevelItemCount())
        m_sceneList->setCurrentItem(m_sceneList->topLevelItem(last));

    updateChannelCount();
    setVisible(restoreState());
    // Runs after the window state is restored, so the fixed size of the chosen range is the one
    // that holds.
    updateAudioRange();
}

QAudioChannelsWidget::~QAudioChannelsWidget() = default;

// The default row must be added first and the stored scenes in ascending order, because
// currentScene() returns the row index and the table is addressed with it.
void QAudioChannelsWidget::loadScenes()
{
    auto *defaults = new QTreeWidgetItem(m_sceneList);
    newScene(defaults, QStringLiteral("Default"), 0);
    m_scenes.load();
    for (int s = 1; s <= SceneTable::kStoredScenes; ++s)
        newScene(new QTreeWidgetItem(m_sceneList), QStringLiteral("scene%1").arg(s), s);
}

void QAudioChannelsWidget::newScene(QTreeWidgetItem *item, const QString &name, int number)
{
    item->setIcon(0, QIcon(QString::fromLatin1(kSceneOff)));
    // The passed name shows only for number 0; scene 3 reads "Scene 3" whatever name it is given.
    item->setText(0, number != 0 ? QStringLiteral("Scene %1").arg(number) : name);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setForeground(0, kCellColour);
    QFont font = appFont(this);
    font.setPointSize(validateFontSize(kSceneFontSize));
    item->setFont(0, font);
    item->setTextAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
}

// More than a getter: with no current row it selects row 0, and once the list is connected that
// loads the defaults and sends the identity.
int QAudioChannelsWidget::currentScene()
{
    QTreeWidgetItem *item = m_sceneList->currentItem();
    if (!item) {
        m_sceneList->setCurrentItem(m_sceneList->topLevelItem(0));
        return 0;
    }
    return m_sceneList->indexOfTopLevelItem(item);
}

// The dim level is painted into the icon, so updateDimness() has to build a new one. If the image
// does not load, the icon is empty, as there is nothing to paint on.
QIcon QAudioChannelsWidget::sceneOnIcon() const
{
    QPixmap pixmap(QString::fromLatin1(kSceneOn));
    if (pixmap.isNull())
        return QIcon();
    QPainter painter(&pixmap);
    kvDrawDim(&painter, pixmap.rect());
    return QIcon(pixmap);
}

QColor QAudioChannelsWidget::textColour() const
{
    QColor colour = kCellColour;
    // Text dims through transparency: a dim of 55 leaves an alpha of 200.
    colour.setAlpha(255 - getDim());
    return colour;
}

void QAudioChannelsWidget::onSceneChanged(QTreeWidgetItem *current, QTreeWidgetItem *previous)
{
    if (previous)
        previous->setIcon(0, QIcon(QString::fromLatin1(kSceneOff)));
    if (current)
        current->setIcon(0, sceneOnIcon());
    // Index 0 is the default row and -1 means not found, so both lead to the identity, as does an
    // absent current item.
    if (!current || m_sceneList->indexOfTopLevelItem(current) < 1)
        loadDefaults();
    else
        loadMapped();
}

// Clears only the picture; the scene table and the board stay as they are until the caller sets
// and sends new words.
void QAudioChannelsWidget::selectNone()
{
    for (QAudioSelector *cell : m_cells) {
        cell->setOn(false);
        cell->repaint();
    }
}

QAudioSelector *QAudioChannelsWidget::channelAt(int x, int y) const
{
    if (x < 0 || y < 0 || x >= kMaxRouting || y >= kMaxRouting)
        return nullptr;
    // Cells lie row by row: source 3 of output 2 is at 2 * 32 + 3 = 67.
    return m_cells[size_t(y * kMaxRouting + x)];
}

void QAudioChannelsWidget::sendIdentity()
{
    for (int o = 0; o < kMaxRouting; ++o)
        sendRoute(o, SceneTable::identity(o));
}

// Sends the words of all routed outputs of the scene, not a single row, so one click leads to 32
// commands.
void QAudioChannelsWidget::sendRow(int scene)
{
    for (int o = 0; o < m_routingSize; ++o)
        sendRoute(o, m_scenes.word(scene, o));
}

void QAudioChannelsWidget::loadDefaults()
{
    selectNone();
    for (int i = 0; i < m_routingSize; ++i) {
        QAudioSelector *cell = channelAt(i, i);
        if (cell && cell->isEnabled()) {
            cell->setOn(true);
            cell->repaint();
            m_scenes.setWord(0, i, SceneTable::identity(i));
        }
    }
    // Covers all outputs whatever m_routingSize is, unlike loadMapped(), which sends only the
    // routed ones.
    sendIdentity();
}

// Shows and sends the current scene. If an output's word holds the bits of sources 0 and 2, the
// cells in columns 0 and 2 of its row light up.
void QAudioChannelsWidget::loadMapped()
{
    selectNone();
    const int s = currentScene();
    if (s < 0)
        return;
    for (int o = 0; o < m_routingSize; ++o) {
        const uint32_t word = m_scenes.word(s, o);
        for (int x = 0; x < m_routingSize; ++x) {
            QAudioSelector *cell = channelAt(x, o);
            if ((word & SceneTable::identity(x)) && cell && cell->isEnabled()) {
                cell->setOn(true);
                cell->repaint();
            }
        }
        // The word goes out whole, including bits whose cell is disabled and therefore not shown.
        sendRoute(o, word);
    }
}

// By the time this runs the cell has already flipped itself, so only the table, the board and the
// store have to follow.
void QAudioChannelsWidget::channelToggled(int x, int y, bool enabled)
{
    const int s = currentScene();
    if (s < 0)
        return;
    if (s == 0) {
        // "Default" is the fixed identity: a click there restores it.
        loadDefaults();
        return;
    }
    m_scenes.setSource(s, x, y, enabled);
    // With g_dChanInt at 0 the change stays in the table in memory and is neither sent nor saved
    // by this call.
    if (g_dChanInt == 0)
        return;
    sendRow(s);
    saveScene();
}

void QAudioChannelsWidget::saveScene()
{
    const int s = currentScene();
    if (s > 0)
        m_scenes.save(s);
}

void QAudioChannelsWidget::updateChannelCount()
{
    // The board carries the routing for all 32 outputs whatever the channel
    // opened with, so the routing size stays 32.
    m_routingSize = kMaxRouting;
    for (QAudioSelector *cell : m_cells) {
        const bool inside = cell->x() < m_routingSize && cell->y() < m_routingSize;
        cell->setEnabled(inside);
        if (!inside) {
            cell->setOn(false);
            cell->repaint();
        }
    }
    if (m_routingSize == 0)
        return;
    // Three cases, because selecting a row that is already current emits no signal: without a
    // current row the selection does the loading, otherwise the scene is reloaded directly.
    if (!m_sceneList->currentItem())
        currentScene();  // makes "Default" current, which applies it
    else if (currentScene() == 0)
        loadDefaults();
    else
        loadMapped();
}

void QAudioChannelsWidget::closing()
{
    // Puts the board back to the identity without touching the selection, so the setting below
    // still records the scene the user had chosen.
    sendIdentity();
    QSettingsVmo().setValue(kLastSceneKey, currentScene());
    QToolWidget::closing();
}

// Row colours and the active icon carry the dim level inside them and must be replaced; the rest
// picks it up when painted.
void QAudioChannelsWidget::updateDimness()
{
    const QColor colour = textColour();
    for (int i = 0; i < m_sceneList->topLevelItemCount(); ++i)
        m_sceneList->topLevelItem(i)->setForeground(0, colour);
    if (QTreeWidgetItem *item = m_sceneList->currentItem())
        item->setIcon(0, sceneOnIcon());
    update();
}

int QAudioChannelsWidget::audioRange() const
{
    return m_range->currentData().toInt();
}

void QAudioChannelsWidget::onAudioRangeChanged(int index)
{
    QSettingsVmo().setValue(kRangeKey, index);
    updateAudioRange();
}

void QAudioChannelsWidget::updateAudioRange()
{
    RangeSize size = kOtherRange;
    for (const RangeSize &r : kRangeSizes)
        if (r.range == audioRange())
            size = r;
    setFixedSize(size.width + g_cxWindow, size.height);
    // Called directly because an unchanged size brings no resize event, yet cells and labels must
    // still follow the range.
    reposition();
}

void QAudioChannelsWidget::resizeEvent(QResizeEvent *)
{
    reposition();
}

void QAudioChannelsWidget::reposition()
{
    const int w = width();
    const int d = audioRange();
    m_range->setGeometry(box(w - 58, 2, w - 3, 25));
    for (QAudioSelector *cell : m_cells) {
        // Only cells within the range are placed; the others are hidden and keep their last
        // geometry.
        const bool shown = cell->x() < d && cell->y() < d;
        if (shown)
            cell->setGeometry(kMatrixOrigin + kCellSize * cell->x(), kMatrixOrigin + kCellSize * cell->y(),
                              kCellSize, kCellSize);
        cell->setVisible(shown);
    }
    m_sceneList->setGeometry(box(kMatrixOrigin + kCellSize * d + 12, kMatrixOrigin, w - 1 - 12,
                                 kMatrixOrigin - 1 + kCellSize * std::max(12, d)));
    // One cell more than the range, for the number band: 16 gives 408 pixels. The two bands form
    // an L, and the transparent rest lets the shaded blocks show through.
    const int edge = (d + 1) * kCellSize;
    m_labels = std::make_unique<QPixmap>(edge, edge);
    m_labels->fill(Qt::transparent);
    QPainter painter(m_labels.get());
    painter.setPen(Qt::NoPen);
    painter.fillRect(0, 0, edge, kCellSize, kBandColour);
    painter.fillRect(0, kCellSize, kCellSize, edge - kCellSize, kBandColour);
    update();
}

void QAudioChannelsWidget::drawChannelBlock(QPainter &painter, int x, int y)
{
    QAudioSelector *first = channelAt(x, y);
    QAudioSelector *last = channelAt(x + 3, y + 3);
    if (!first || !last)
        return;
    // Uses the corner cells' geometry, so reposition() must have placed them before the block is
    // painted.
    painter.drawRect(QRect(first->geometry().topLeft(), last->geometry().bottomRight()));
}

void QAudioChannelsWidget::drawRotatedText(QPainter &painter, const QRect &rect, const QString &text, int angle)
{
    QFont font = appFont(this);
    font.setPointSize(validateFontSize(kTitleFontSize));
    font.setItalic(true);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRect bounds = QFontMetrics(font).boundingRect(text);
    const QPoint centre((rect.left() + rect.right()) / 2, (rect.top() + rect.bottom()) / 2);
    painter.save();
    // Transforms apply to the text in reverse order: its centre moves to the origin, it turns
    // there, then it moves to the centre of the rectangle. With 270 degrees it reads upwards.
    painter.translate(centre);
    painter.rotate(angle);
    painter.translate(-bounds.center());
    painter.fillPath(path, textColour());
    painter.restore();
}

// Paints from back to front: background, blocks, number bands, titles. The dim overlay comes last
// so that it covers everything drawn here.
void QAudioChannelsWidget::paintEvent(QPaintEvent *)
{
    const int d = audioRange();
    QPainter painter(this);
    painter.fillRect(rect(), kWindowColour);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kCellColour.red(), kCellColour.green(), kCellColour.blue(), kBlockAlpha));
    for (int x = 0; x < d; x += 4)
        for (int y = (x / 4) % 2 == 0 ? 0 : 4; y < d; y += 8)
            drawChannelBlock(painter, x, y);
    const QPoint origin(kMatrixOrigin, kMatrixOrigin);
    if (m_labels) {
        painter.drawPixmap(origin - QPoint(kCellSize, kCellSize), *m_labels);
        QFont font = appFont(this);
        font.setPointSize(validateFontSize(kNumberFontSize));
        font.setItalic(true);
        painter.setFont(font);
        painter.setPen(textColour());
        for (int n = 0; n < d; ++n) {
            const QString number = QString::number(n + 1);
            painter.drawText(QRect(origin.x() + n * kCellSize, origin.y() - kCellSize, kCellSize, kCellSize),
                             Qt::AlignCenter, number);
            painter.drawText(QRect(origin.x() - kCellSize, origin.y() + n * kCellSize, kCellSize, kCellSize),
                             Qt::AlignCenter, number);
        }
    }
    const int labelEdge = m_labels ? m_labels->width() : 0;
    QFont title = appFont(this);
    title.setPointSize(validateFontSize(kTitleFontSize));
    title.setItalic(true);
    painter.setFont(title);
    painter.setPen(textColour());
    painter.drawText(QRect(origin.x() - 12, origin.y() - 48, labelEdge, kCellSize), Qt::AlignCenter,
                     QStringLiteral("source"));
    drawRotatedText(painter, QRect(origin.x() - 48, origin.y() - 12, kCellSize, labelEdge),
                    QStringLiteral("output"), 270);
    kvDrawDim(&painter, rect());
}
