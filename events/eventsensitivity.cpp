/*
 * Runs the dialog that edits the event limits in the shared configuration store. loadProperties
 * builds a kind for each table entry and each named ancillary identifier, with a tree entry of the
 * same text, by which getList finds the kind again. The kinds share one set of editor rows:
 * selecting an entry first takes the old kind's values out of the rows, then fills them with the
 * new one's. Edits change the kinds in memory; saveProperties writes them to the store, at
 * construction and when the dialog closes after OK.
 */
#include "eventsensitivity.h"

#include "appfont.h"
#include "shaderrange.h"

#include <eventkinds.h>
#include <zivereraz.h>

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Row i edits item i of the selected kind. The loops that pair them stop at the shorter of the two
// lists, so a thirteenth item would keep its value but have no editor.
constexpr int kLimitRows = 12;
constexpr uint32_t kTextBytes = 64;

QByteArray limitsPath(const QString &key)
{
    return (QString(HKX_EVENT_LIMITS_KEY) + key).toUtf8();
}

// Limits are stored as text in the C locale whatever the user's locale:
// "0.010000", never "0,010000".
QByteArray limitText(const QEventItem &item)
{
    if (item.type == QEventItem::Float)
        return QByteArray::number(double(item.value.toFloat()), 'f', 6);
    return QByteArray::number(item.value.toInt());
}

// The store's call takes a writable pointer for reading and writing alike, so the text comes by
// value and data() points into this function's own copy.
void writeText(const QByteArray &path, const QString &name, QByteArray text)
{
    kvCFGValueString(KVCFG_SHARED, path.constData(), name.toUtf8().constData(), text.data(), nullptr, KVCFG_WRITE);
}

void writeDword(const QByteArray &path, const QString &name, uint32_t value)
{
    kvCFGValueDword(KVCFG_SHARED, path.constData(), name.toUtf8().constData(), &value, KVCFG_WRITE);
}

// Push buttons in a QDialog are auto-default, so without these two calls Enter could press one of
// them.
QPushButton *button(const QString &text, QWidget *parent)
{
    auto *b = new QPushButton(text, parent);
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

QEventSensitivity::QEventSensitivity(QWidget *parent) : QDialog(parent)
{
    m_tree = new QTreeWidget(this);
    m_tree->setColumnCount(1);
    m_tree->setHeaderLabel(tr("Property"));
    m_tree->header()->hide();
    m_tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_tree->setAllColumnsShowFocus(true);
    m_tree->setAlternatingRowColors(true);
    m_tree->setFocusPolicy(Qt::NoFocus);
    m_tree->setIndentation(15);
    QPalette palette = m_tree->palette();
    // A palette holds separate colours for each group; setting all three keeps the greys the same
    // when the window loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::AlternateBase, QColor(240, 240, 240));
        palette.setColor(group, QPalette::Highlight, QColor(180, 180, 180));
    }
    m_tree->setPalette(palette);
    m_videoRoot = new QTreeWidgetItem(m_tree, QStringList("Audio/Video"));
    m_ancRoot = new QTreeWidgetItem(m_tree, QStringList("Ancillary"));
    // The roots group the kinds and are none themselves: getList finds nothing under their text.
    for (QTreeWidgetItem *root : {m_videoRoot, m_ancRoot}) {
        root->setExpanded(true);
        root->setFlags(root->flags() & ~Qt::ItemIsSelectable);
    }
    connect(m_tree, &QTreeWidget::currentItemChanged, this, &QEventSensitivity::onItemChanged);

    // Rows start as Int from 0 to 1000; fillEditors gives each the type, range and label of the
    // item it shows.
    for (int i = 0; i < kLimitRows; ++i)
        addSettingRange(QString(), QSliderF::Int, 0, 1000, 0);
    addSettingAnc("EventType");

    m_ok = button("OK", this);
    m_cancel = button("Cancel", this);
    m_resetAll = button("Reset All", this);
    m_load = button("Load...", this);
    m_save = button("Save...", this);
    connect(m_ok, &QPushButton::clicked, this, &QEventSensitivity::onOkay);
    connect(m_cancel, &QPushButton::clicked, this, &QEventSensitivity::onCancel);
    connect(m_resetAll, &QPushButton::clicked, this, &QEventSensitivity::onResetAll);
    connect(m_load, &QPushButton::clicked, this, &QEventSensitivity::onLoadPreset);
    connect(m_save, &QPushButton::clicked, this, &QEventSensitivity::onSavePreset);
    m_enable = new QCheckBox("Enable", this);
    // The empty rectangle keeps the box out of sight until resizeEvent places it for a selected
    // kind.
    m_enable->setGeometry(QRect());
    connect(m_enable, &QCheckBox::toggled, this, &QEventSensitivity::onEnableCheckBoxToggled);

    loadProperties();
    // Saving straight after loading puts the defaults of missing limits into the store, and this
    // stands even if the dialog is then cancelled.
    saveProperties();

    setResult(0);
    setFixedSize(700 + g_cxWindow, 440);
}

QEventSensitivity::~QEventSensitivity()
{
    // m_kinds owns the kinds; the widgets and tree entries go with their Qt parents.
    qDeleteAll(m_kinds);
}

// Blocks until the dialog closes and returns what closeEvent gives done(): 1 after OK, 0 after
// Cancel.
int QEventSensitivity::editSensitivity(QWidget *parent, const QString &title)
{
    QEventSensitivity dialog(parent);
    dialog.setWindowTitle(title);
    return dialog.exec();
}

void QEventSensitivity::addSettingRange(QString label, QSliderF::Type type, float min, float max,
                                        float defaultValue)
{
    LimitRow row;
    row.label = new QLabel(label, this);
    row.label->hide();
    row.editor = new QShaderRange(type, min, max, defaultValue, 1.0f, this);
    row.editor->hide();
    row.reset = button("Reset", this);
    row.reset->setFocusPolicy(Qt::NoFocus);
    row.reset->hide();
    const int index = m_rows.size();
    // The handler keeps the row's index, not its editor, because setEditorType can delete and
    // replace the editor. A row past the selected kind's items does nothing.
    connect(row.reset, &QPushButton::clicked, this, [this, index] {
        QEventItemList *kind = selectedKind();
        if (kind && index < kind->items.size())
            setEditorValue(index, kind->items[index], kind->items[index].defaultValue);
    });
    m_rows << row;
}

void QEventSensitivity::addSettingAnc(QString label)
{
    m_ancLabel = new QLabel(label, this);
    m_ancLabel->hide();
    m_ancType = new QComboBox(this);
    m_ancType->addItems(ancEventTypes());
    m_ancType->hide();
    connect(m_ancType, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &QEventSensitivity::onValueChangedInt);
    m_critical = new QCheckBox("Critical", this);
    m_critical->hide();
    connect(m_critical, &QCheckBox::stateChanged, this, &QEventSensitivity::onValueChangedCheckBox);
}

// A missing key returns the default as given, even an invalid one. Where the key exists but the
// value cannot be read, the default is converted to the type, so an invalid one becomes 0.
QVariant QEventSensitivity::loadValue(QString key, QString label, QVariant defaultValue, QEventItem::ItemType type)
{
    // Cuts the default off the label: "Time (1000)" is looked up as "Time", the same name
    // saveProperties writes.
    const QByteArray name = label.section(' ', 0, 0).toUtf8();
    const QByteArray path = limitsPath(key);
    if (!kvCFGKeyExists(KVCFG_SHARED, path.constData()))
        return defaultValue;
    switch (type) {
    case QEventItem::Int:
    case QEventItem::Percent:
    case QEventItem::Float: {
        char text[kTextBytes] = {};
        uint32_t size = kTextBytes;
        bool ok = false;
        if (kvCFGValueString(KVCFG_SHARED, path.constData(), name.constData(), text, &size, KVCFG_READ) == 0) {
            // QByteArray reads numbers in the C locale.
            const QByteArray number = QByteArray(text).trimmed();
            if (type == QEventItem::Float) {
                const double value = number.toDouble(&ok);
                if (ok)
                    return value;
            } else {
                // The whole text must be a decimal integer: "12" gives 12, while "12.5" or an
                // empty text falls through to the default.
                const int value = number.toInt(&ok, 10);
                if (ok)
                    return value;
            }
        }
        return type == QEventItem::Float ? QVariant(defaultValue.toFloat()) : QVariant(defaultValue.toInt());
    }
    case QEventItem::AncEventType:
    case QEventItem::Switch: {
        uint32_t value = 0;
        if (kvCFGValueDword(KVCFG_SHARED, path.constData(), name.constData(), &value, KVCFG_READ) == 0)
            return int(value);
        return defaultValue.toInt();
    }
    }
    return 0;
}

void QEventSensitivity::loadProperties()
{
    for (const HkxEventKind &table : kHkxEventKinds) {
        auto *kind = new QEventItemList;
        kind->name = kind->key = table.name;
        for (int i = 0; i < table.count; ++i) {
            const HkxEventLimit &limit = table.limits[i];
            const QString label = limit.label;
            // A throwaway item, built just to have the constructor parse the default out of the
            // label.
            const QVariant fallback = QEventItem(label, QVariant(), limit.type, 0, 0).defaultValue;
            // Read as a decimal whatever the limit's type, so "5" arrives as 5.0; limitText and
            // setEditorValue make it whole again for types other than Float.
            const QVariant value = loadValue(kind->key, label, fallback, QEventItem::Float);
            kind->items << QEventItem(label, value, limit.type, limit.min, limit.max);
        }
        kind->enabled = loadValue(kind->key, "Enabled", false, QEventItem::Switch).toInt() != 0;
        auto *entry = new QTreeWidgetItem(m_videoRoot, QStringList(kind->name));
        entry->setToolTip(0, kind->name);
        m_kinds << kind;
    }
    for (uint32_t identifier : ancIdentifiers()) {
        QString text;
        if (!ancIdentifierName(identifier, &text))
            continue;
        // Padded to four digits, so 0x161 becomes "0161" and its key "ANC0161". The name is joined
        // on after toUpper and keeps its own case.
        const QString hex = QString("%1").arg(identifier, 4, 16, QChar('0')).toUpper();
        auto *kind = new QEventItemList;
        kind->key = QString("ANC%1").arg(hex);
        kind->name = QString("%1 - %2").arg(hex, text);
        const int eventType = loadValue(kind->key, "EventType", 0, QEventItem::AncEventType).toInt();
        const bool critical = loadValue(kind->key, "Critical", false, QEventItem::Switch).toInt() != 0;
        const int time = loadValue(kind->key, "Time (1000)", 1000, QEventItem::Int).toInt();
        kind->enabled = loadValue(kind->key, "Enabled", false, QEventItem::Switch).toInt() != 0;
        QEventItem type("EventType", eventType, QEventItem::AncEventType, 0, 0);
        type.critical = critical;
        // The order matters: applyTimeRule looks for the event type in item 0 and switches row 1,
        // where the time sits.
        kind->items << type << QEventItem("Time (1000)", time, QEventItem::Int, 0, 10000);
        auto *entry = new QTreeWidgetItem(m_ancRoot, QStringList(kind->name));
        entry->setToolTip(0, kind->name);
        // Sorting moves the tree entries but not m_kinds. The two orders may differ because kinds
        // are looked up by name, not by place.
        m_ancRoot->sortChildren(0, Qt::AscendingOrder);
        m_kinds << kind;
    }
}

void QEventSensitivity::saveProperties()
{
    for (const QEventItemList *kind : m_kinds) {
        const QByteArray path = limitsPath(kind->key);
        for (const QEventItem &item : kind->items) {
            switch (item.type) {
            case QEventItem::Int:
            case QEventItem::Percent:
            case QEventItem::Float: writeText(path, item.name, limitText(item)); break;
            case QEventItem::AncEventType:
                // Critical is a flag of the event-type item, not an item of its own, so it is
                // written along with it.
                writeDword(path, "Critical", item.critical ? 1 : 0);
                writeDword(path, item.name, uint32_t(item.value.toInt()));
                break;
            case QEventItem::Switch: writeDword(path, item.name, uint32_t(item.value.toInt())); break;
            }
        }
        writeDword(path, "Enabled", kind->enabled ? 1 : 0);
    }
    kvCFGSave(KVCFG_SHARED, nullptr, 0);
    // Emitted last, so a listener that rereads the limits finds the new values already written.
    emit refreshEventViewLimits();
}

// Compares with the name, which is the tree text, not with the store key. Of two kinds with the
// same name the first is found.
QEventItemList *QEventSensitivity::getList(const QString &text) const
{
    for (QEventItemList *kind : m_kinds)
        if (kind->name == text)
            return kind;
    return nullptr;
}

QEventItemList *QEventSensitivity::selectedKind() const
{
    const QTreeWidgetItem *current = m_tree->currentItem();
    return current ? getList(current->text(0)) : nullptr;
}

// Int, Float and Percent come first in ItemType and have sliders, hence the comparison with
// Percent. A Switch has no editor here and keeps its value.
void QEventSensitivity::takeEditorValues(QEventItemList *kind)
{
    for (int i = 0; i < kind->items.size() && i < m_rows.size(); ++i) {
        QEventItem &item = kind->items[i];
        if (item.type == QEventItem::AncEventType) {
            item.value = m_ancType->currentIndex();
            item.critical = m_critical->isChecked();
        } else if (item.type <= QEventItem::Percent) {
            item.value = m_rows[i].editor->slider->value();
        }
    }
}

// Hides every row, so a kind with fewer items does not leave rows of the previous one showing.
void QEventSensitivity::hideEditors()
{
    for (const LimitRow &row : m_rows) {
        row.label->hide();
        row.editor->hide();
        row.reset->hide();
    }
    m_ancLabel->hide();
    m_ancType->hide();
    m_critical->hide();
}

// A replaced editor comes back hidden, with the range 0 to 1000 and no position: fillEditors sets
// its range and shows it, and resizeEvent places it.
void QEventSensitivity::setEditorType(int row, QSliderF::Type type)
{
    LimitRow &r = m_rows[row];
    if (r.editor->slider->type() == type)
        return;
    // One editor per type: a row of another type gets a fresh one, which
    // reports its moves to the slot of its type.
    delete r.editor;
    r.editor = new QShaderRange(type, 0, 1000, 0, 1.0f, this);
    r.editor->hide();
}

// The editor's handler is given the number read back from the slider, not the one passed in, so it
// works with what the slider really holds.
void QEventSensitivity::setEditorValue(int row, const QEventItem &item, const QVariant &value)
{
    QShaderRange *editor = m_rows[row].editor;
    if (item.type == QEventItem::Float) {
        editor->slider->setValueF(value.toFloat());
        editor->onValueChangedFloat(editor->slider->value());
    } else {
        editor->slider->setValue(value.toInt());
        editor->onValueChangedInt(int(editor->slider->value()));
    }
}

// Call this for the selected kind only: changing the Enable box runs onEnableCheckBoxToggled,
// which ignores m_filling and writes to the selected kind. m_filling holds off the value slots;
// without it, a change in the first row could make them copy rows not yet filled, still showing
// the previous kind, into this one.
void QEventSensitivity::fillEditors(QEventItemList *kind)
{
    m_filling = true;
    m_enable->setChecked(kind->enabled);
    for (int i = 0; i < kind->items.size() && i < m_rows.size(); ++i) {
        const QEventItem &item = kind->items[i];
        if (item.type == QEventItem::AncEventType) {
            const QSignalBlocker typeBlocker(m_ancType);
            const QSignalBlocker criticalBlocker(m_critical);
            m_ancType->setCurrentIndex(item.value.toInt());
            m_critical->setChecked(item.critical);
            m_ancLabel->show();
            m_ancType->show();
            m_critical->show();
            continue;
        }
        if (item.type > QEventItem::Percent)
            continue;
        LimitRow &row = m_rows[i];
        row.label->setText(item.name);
        row.label->show();
        // The cast carries the number over, so Int, Float and Percent must have the same values in
        // both enums.
        setEditorType(i, QSliderF::Type(item.type));
        // Fetched after setEditorType, which may have deleted the row's earlier editor and its
        // slider.
        QSliderF *slider = row.editor->slider;
        if (item.type == QEventItem::Float) {
            slider->setRangeF(float(item.min), float(item.max));
            slider->setSingleStep(100); // 0.1 at the slider's factor of 1000
        } else {
            slider->setRange(item.min, item.max);
            slider->setSingleStep(1);
        }
        // Set after the range, so the value meets this item's limits and not those of the item
        // shown before.
        setEditorValue(i, item, item.value);
        row.editor->setToolTip(QString("%1 - %2").arg(item.min).arg(item.max));
        row.editor->show();
        row.reset->show();
    }
    m_filling = false;
}

// The time can be edited only for an enabled ancillary kind that watches for Missing or Present;
// choosing "Changed" greys out its editor and Reset button. The combo box index is compared with
// the HKX_ANC constants, so ancEventTypes must keep to their order.
void QEventSensitivity::applyTimeRule()
{
    const QEventItemList *kind = selectedKind();
    if (!kind || kind->items.isEmpty() || kind->items[0].type != QEventItem::AncEventType)
        return;
    const int type = m_ancType->currentIndex();
    const bool on = kind->enabled && (type == HKX_ANC_MISSING || type == HKX_ANC_PRESENT);
    m_rows[1].editor->setEnabled(on);
    m_rows[1].reset->setEnabled(on);
}

void QEventSensitivity::onItemChanged(QTreeWidgetItem *pItem, QTreeWidgetItem *pPrevious)
{
    // This must come before the editors are refilled, while they still hold the previous kind's
    // values. The tree's current item is already the new one, so selectedKind would name the wrong
    // kind here.
    if (QEventItemList *previous = pPrevious ? getList(pPrevious->text(0)) : nullptr)
        takeEditorValues(previous);
    hideEditors();
    if (QEventItemList *kind = pItem ? getList(pItem->text(0)) : nullptr)
        fillEditors(kind);
    // Called directly because the dialog's size has not changed; the event is not used, so null
    // will do. It places the new kind's rows and sets their enabled state.
    resizeEvent(nullptr);
}

void QEventSensitivity::onValueChangedFloat(float)
{
    QEventItemList *kind = selectedKind();
    if (m_filling || !kind)
        return;
    for (int i = 0; i < kind->items.size() && i < m_rows.size(); ++i)
        if (kind->items[i].type == QEventItem::Float)
            kind->items[i].value = m_rows[i].editor->slider->value();
}

// Serves the event-type box as well as the sliders. The argument does not tell which one moved, so
// every item is read again from its editor.
void QEventSensitivity::onValueChangedInt(int)
{
    QEventItemList *kind = selectedKind();
    if (m_filling || !kind)
        return;
    for (int i = 0; i < kind->items.size() && i < m_rows.size(); ++i) {
        QEventItem &item = kind->items[i];
        if (item.type == QEventItem::AncEventType) {
            item.value = m_ancType->currentIndex();
            applyTimeRule();
        } else if (item.type <= QEventItem::Percent) {
            item.value = m_rows[i].editor->slider->value();
        }
    }
}

void QEventSensitivity::onValueChangedCheckBox(int)
{
    QEventItemList *kind = selectedKind();
    if (m_filling || !kind)
        return;
    for (QEventItem &item : kind->items)
        if (item.type == QEventItem::AncEventType)
            item.critical = m_critical->isChecked();
}

void QEventSensitivity::onEnableCheckBoxToggled(bool value)
{
    QEventItemList *kind = selectedKind();
    if (!kind)
        return;
    for (const LimitRow &row : m_rows)
        for (QWidget *w : {static_cast<QWidget *>(row.label), static_cast<QWidget *>(row.editor),
                           static_cast<QWidget *>(row.reset)})
            w->setEnabled(value);
    // The order below counts: all rows are switched first, then the flag is stored, then
    // applyTimeRule reads that flag and may switch the time row off again.
    for (QWidget *w : {static_cast<QWidget *>(m_ancLabel), static_cast<QWidget *>(m_ancType),
                       static_cast<QWidget *>(m_critical)})
        w->setEnabled(value);
    kind->enabled = value;
    applyTimeRule();
}

// Resets the selected kind alone, and of it only the items with sliders; the event type, Critical
// and Enable stay as they are.
void QEventSensitivity::onResetAll()
{
    QEventItemList *kind = selectedKind();
    if (!kind)
        return;
    for (int i = 0; i < kind->items.size() && i < m_rows.size(); ++i)
        if (kind->items[i].type <= QEventItem::Percent)
            setEditorValue(i, kind->items[i], kind->items[i].defaultValue);
}

void QEventSensitivity::onOkay()
{
    m_accepted = 1;
    close();
}

void QEventSensitivity::onCancel()
{
    m_accepted = 0;
    close();
}

// OK and Cancel both end here through close(), so this is the one place that decides whether the
// edits are saved.
void QEventSensitivity::closeEvent(QCloseEvent *event)
{
    if (m_accepted == 1)
        saveProperties();
    event->accept();
    done(m_accepted);
}

void QEventSensitivity::resizeEvent(QResizeEvent *)
{
    const int w = width();
    const int h = height();
    m_tree->setGeometry(0, 0, 250, h);
    const QEventItemList *kind = selectedKind();
    m_enable->setGeometry(kind ? QRect(265, 6, 150, 24) : QRect());
    for (int r = 0; kind && r < kind->items.size() && r < m_rows.size(); ++r) {
        // Rows are 26 pixels apart: the first is at 30 and the twelfth at 316, clear of the
        // buttons at 410 in a dialog 440 high.
        const int y = 30 + 26 * r;
        if (kind->items[r].type == QEventItem::AncEventType) {
            m_ancLabel->setGeometry(265, y, 120, 24);
            m_ancType->setGeometry(387, y + 2, w - 460, 20);
            m_critical->setGeometry(w - 71, y + 2, 60, 20);
        } else {
            m_rows[r].label->setGeometry(265, y, 120, 24);
            // At a width of 700 the editor runs from 387 to 627 and the Reset button starts at
            // 629.
            m_rows[r].editor->setGeometry(387, y + 2, w - 460, 20);
            m_rows[r].reset->setGeometry(w - 71, y + 2, 60, 20);
        }
    }
    m_ok->setGeometry(w - 136, h - 30, 60, 22);
    m_cancel->setGeometry(w - 68, h - 30, 60, 22);
    m_resetAll->setGeometry(257, h - 30, 60, 22);
    m_load->setGeometry(319, h - 30, 60, 22);
    m_save->setGeometry(381, h - 30, 60, 22);
    // Setting a check box to the state it already has emits no signal, so the enabled state is
    // applied here each time, also to editors made since the last change.
    if (kind)
        onEnableCheckBoxToggled(m_enable->isChecked());
}
