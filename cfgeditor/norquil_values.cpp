// The value list of the selected key and the edit line that writes the
// selected value into the open store tree at every keystroke.
#include "norquil.h"

#include "storeentries.h"
#include "ui_norquil.h"
#include "valuekind.h"
#include "valuetext.h"

#include <QSortFilterProxyModel>
#include <QStandardItemModel>

#include <climits>
#include <limits>

namespace {

// A fixed "0x" and eight required hexadecimal digits, blanks shown as "0".
const QString kHexInputMask = QStringLiteral("\\0\\xHHHHHHHH;0");
// What a DWORD read starts from; the store leaves it when the value is gone.
const quint32 kDwordReadPreset = 4096;

} // namespace

// The tree reports a null item when it is cleared, and the value list is then left to rebuildTree.
// The flag covers the sort as well as the fill.
void Norquil::OnTreeSelectionChanged(QTreeWidgetItem *current)
{
    if (!current)
        return;
    m_filling = true;
    EnumKeyAndValues(m_store, PathFromId(current).toUtf8());
    m_valueProxy->sort(0, Qt::AscendingOrder);
    m_filling = false;
}

void Norquil::EnumKeyAndValues(KVCFGHANDLE handle, const QByteArray &keyPath)
{
    // The earlier state is put back at the end, not false, because OnTreeSelectionChanged calls
    // this with the flag set and still has to sort.
    const bool wasFilling = m_filling;
    m_filling = true;
    // From here on this is the key that edits, additions and deletions of values work on; the
    // reads in the loop below use it too.
    m_keyPath = QString::fromUtf8(keyPath);
    m_valueModel->removeRows(0, m_valueModel->rowCount());
    ui->valueData->clear();
    m_selectedRow = -1;

    // The proxy would map and sort row by row; it takes the whole list at once.
    m_valueProxy->setSourceModel(nullptr);
    forEachStoreEntry(handle, keyPath, [&](const StoreEntry &entry) {
        if (entry.type == KVCFG_TYPE_KEY)
            return;
        const ValueKind kind = valueKindOfStoreType(entry.type);
        const QString name = QString::fromUtf8(entry.name);
        auto *nameItem = new QStandardItem(name);
        // The kind travels with the name item, so OnListSelectionChanged can tell text from number
        // without asking the store again.
        nameItem->setData(kind, kValueKindRole);
        const QString text = kind == StringValue
                                 ? ValueString(m_keyPath, name, QString(), false)
                                 : dwordListText(ValueDWORD(m_keyPath, name, 0, false, false));
        m_valueModel->appendRow({nameItem, new QStandardItem(text)});
    });
    m_valueProxy->setSourceModel(m_valueModel);
    m_filling = wasFilling;
}

QString Norquil::ValueString(const QString &keyPath, const QString &name, const QString &text,
                             bool write)
{
    const QByteArray key = keyPath.toUtf8();
    const QByteArray valueName = name.toUtf8();
    if (write) {
        QByteArray bytes = text.toUtf8();
        // The size counts UTF-8 bytes, not characters: a single "é" is 2.
        uint32_t size = static_cast<uint32_t>(bytes.size());
        kvCFGValueString(m_store, key.constData(), valueName.constData(), bytes.data(), &size,
                         KVCFG_WRITE);
        SetModified(true);
        return text;
    }
    // Ask for the length first: a long text is read whole, never cut.
    uint32_t length = 0;
    if (kvCFGValueString(m_store, key.constData(), valueName.constData(), nullptr, &length,
                         KVCFG_READ) != 0
        || length >= static_cast<uint32_t>(INT_MAX))
        return QString();
    // One byte more than the text for the closing zero, so a text of 5 bytes gets a buffer of 6.
    // The INT_MAX check above keeps this sum within int.
    QByteArray buffer(static_cast<int>(length) + 1, '\0');
    uint32_t size = length + 1;
    if (kvCFGValueString(m_store, key.constData(), valueName.constData(), buffer.data(), &size,
                         KVCFG_READ) != 0)
        return QString();
    return QString::fromUtf8(buffer.constData());
}

// On a read, value is what the caller gets back if the store leaves the number untouched: 0 for
// the lists, kDwordReadPreset for the edit line. With write set it is the number to store.
quint32 Norquil::ValueDWORD(const QString &keyPath, const QString &name, quint32 value,
                            bool write, bool mark)
{
    uint32_t number = value;
    kvCFGValueDword(m_store, keyPath.toUtf8().constData(), name.toUtf8().constData(), &number,
                    write ? KVCFG_WRITE : KVCFG_READ);
    if (write && mark)
        SetModified(true);
    return number;
}

// Reads the text as decimal and passes the number to the overload above; text that does not parse
// counts as 0.
quint32 Norquil::ValueDWORD(const QString &keyPath, const QString &name, const QString &text,
                            bool write, bool mark)
{
    if (write && mark)
        SetModified(true);
    return ValueDWORD(keyPath, name, parseDwordText(text, false).value_or(0), write, mark);
}

void Norquil::OnListSelectionChanged()
{
    const QModelIndex current = ui->valueList->currentIndex();
    // The view's row is a sorted position, while m_selectedRow must be a source row. With "b" in
    // source row 0 and "a" in row 1, a click on the first line gives m_selectedRow 1.
    const QModelIndex nameIndex = m_valueProxy->mapToSource(current.sibling(current.row(), 0));
    if (!nameIndex.data().isValid())
        return;

    // Filling the edit line emits textChanged, which would otherwise write the value just read
    // back to the store and mark the file modified.
    m_filling = true;
    m_valueName = nameIndex.data().toString();
    m_valueKind = nameIndex.data(kValueKindRole).toInt();
    m_selectedRow = nameIndex.row();

    const bool isDword = m_valueKind == DwordValue;
    const QString text =
        isDword ? dwordEditText(ValueDWORD(m_keyPath, m_valueName, kDwordReadPreset, false, false),
                                m_hex)
                : ValueString(m_keyPath, m_valueName, QString(), false);
    ui->browseButton->setVisible(!isDword);
    ui->hexButton->setVisible(isDword);
    // The mask has to match the new value before its text is set, since a hexadecimal mask left
    // from a number would filter a string.
    setHexMask(m_hex && isDword);
    ui->valueData->setText(text);
    m_filling = false;
}

void Norquil::OnDataChanged()
{
    if (m_filling || m_selectedRow < 0)
        return;
    // Under the mask "0" is the blank character, and text() leaves blanks out: a shown 0x00000010
    // would come back as 0x1. displayText gives what the user sees.
    const QString text = ui->valueData->displayText();
    QString cell;
    if (m_valueKind == StringValue) {
        cell = ValueString(m_keyPath, m_valueName, text, true);
    } else {
        // An emptied number is taken as typing in progress, and the stored value stays as it was.
        if (text.isEmpty())
            return;
        const quint32 number = parseDwordText(text, m_hex).value_or(0);
        cell = dwordListText(ValueDWORD(m_keyPath, m_valueName, number, true, true));
    }
    showValueText(m_selectedRow, cell);
    SetModified(true);
}

void Norquil::setHexMask(bool on)
{
    ui->valueData->setInputMask(on ? kHexInputMask : QString());
    // Dropping a mask brings back the line edit's default limit, which would
    // cut long strings on their way into the store.
    if (!on)
        ui->valueData->setMaxLength(std::numeric_limits<int>::max());
}

void Norquil::showValueText(int sourceRow, const QString &text)
{
    m_valueModel->setItem(sourceRow, 1, new QStandardItem(text));
}

// Switches the edit line between decimal and hexadecimal without touching the store. The shown
// text is taken before the mask goes, put back unmasked, converted by SetHex, and masked again if
// hexadecimal is now on.
void Norquil::onHexButtonClick()
{
    m_filling = true;
    m_hex = !m_hex;
    // The label names the form the next press leads to, not the present one.
    ui->hexButton->setText(m_hex ? QStringLiteral("D") : QStringLiteral("H"));
    const QString shown = ui->valueData->displayText();
    setHexMask(false);
    ui->valueData->setText(shown);
    SetHex();
    if (m_hex)
        setHexMask(true);
    m_filling = false;
}

// Expects m_hex to be switched already, so the text is still in the other form: with m_hex on,
// "16" is read as decimal sixteen and rewritten in hexadecimal. Unreadable text becomes 0 in that
// direction and an empty line in the other.
void Norquil::SetHex()
{
    const QString text = ui->valueData->text();
    if (m_hex) {
        ui->valueData->setText(dwordEditText(parseDwordText(text, false).value_or(0), true));
        return;
    }
    const std::optional<quint32> number = parseDwordText(text, true);
    ui->valueData->setText(number ? dwordEditText(*number, false) : QString());
}

void Norquil::onBrowseButtonClick(QFileDialog::FileMode mode)
{
    if (m_valueKind != StringValue)
        return;
    QFileDialog dialog(this, QString(), QString(), QString());
    dialog.setFileMode(mode);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    // m_filling is left unset here, so the text change runs OnDataChanged, which writes the path
    // to the store and updates the list.
    ui->valueData->setText(dialog.selectedFiles().first());
}
