// Event-limit preset files (".evt"): every kind's enabled flag and limits
// in an INI file, one section per kind.
#include "eventitem.h"
#include "eventsensitivity.h"
#include "settingsfile.h"

#include <zivereraz.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTreeWidget>

namespace {

const char *kPresetName = "event_sensitivity.evt";

// The kinds of the tree, in tree order.
QList<QTreeWidgetItem *> treeEntries(QTreeWidget *tree)
{
    QList<QTreeWidgetItem *> entries;
    for (int top = 0; top < tree->topLevelItemCount(); ++top)
        for (int i = 0; i < tree->topLevelItem(top)->childCount(); ++i)
            entries << tree->topLevelItem(top)->child(i);
    return entries;
}

// The value a preset gives the item when the item's control takes it: a
// whole number (a decimal for a Float) within the item's limits, a switch 0
// or 1, a place in the ancillary event types; none (invalid) otherwise.
QVariant takenValue(const QEventItem &item, const QVariant &read)
{
    // QByteArray reads numbers in the C locale, as the store's text is.
    const QByteArray text = read.toString().toUtf8().trimmed();
    bool ok = false;
    if (item.type == QEventItem::Float) {
        const double value = text.toDouble(&ok);
        return ok && value >= item.min && value <= item.max ? QVariant(float(value)) : QVariant();
    }
    const int value = text.toInt(&ok, 10);
    int least = item.min, most = item.max;
    if (item.type == QEventItem::Switch)
        least = 0, most = 1;
    else if (item.type == QEventItem::AncEventType)
        least = 0, most = int(ancEventTypes().size()) - 1;
    return ok && value >= least && value <= most ? QVariant(value) : QVariant();
}

QString presetText(const QEventItem &item)
{
    if (item.type == QEventItem::Float)
        return QString::number(double(item.value.toFloat()));
    return QString::number(item.value.toInt());
}

} // namespace

QString QEventSensitivity::presetFolder() const
{
    char documents[4096] = {};
    if (kvOSGetDocumentsDir(documents) != 0)
        return QString();
    return QDir(QString::fromUtf8(documents)).filePath("ZivorurEdiza");
}

void QEventSensitivity::onSavePreset()
{
    QString suggested = m_lastPreset;
    if (suggested.isEmpty()) {
        const QString folder = presetFolder();
        if (!QDir(folder).exists())
            kvOSMakeDir(folder.toUtf8().constData(), 777);
        suggested = QDir(folder).filePath(kPresetName);
    }
    // A remembered preset is offered again itself, in its own folder.
    const QString file = QFileDialog::getSaveFileName(this, tr("Select name/directory to save the preset"),
                                                      suggested, tr("Config (*.evt)"));
    m_lastPreset = file;
    if (file.isEmpty())
        return;
    // A preset goes only to a regular file (or through a link to one of the
    // user's): a FIFO or a device at the name is left alone.
    if (const QString refusal = settingsFileRefusal(file); !refusal.isEmpty()) {
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): Preset %s not saved: it is %s\n\r",
                  file.toUtf8().constData(), refusal.toUtf8().constData());
        return;
    }
    QSettings preset(file, QSettings::IniFormat);
    for (QTreeWidgetItem *entry : treeEntries(m_tree)) {
        const QEventItemList *kind = getList(entry->text(0));
        if (!kind)
            continue;
        preset.beginGroup(kind->name);
        preset.setValue("enabled", kind->enabled ? 1 : 0);
        for (const QEventItem &item : kind->items)
            preset.setValue(item.name, presetText(item));
        preset.endGroup();
    }
    preset.sync();
    if (preset.status() != QSettings::NoError)
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): Unable to write the preset %s\n\r",
                  file.toUtf8().constData());
}

void QEventSensitivity::onLoadPreset()
{
    QString start = m_lastPreset;
    if (start.isEmpty()) {
        // The default folder is not made here: before it exists the dialog
        // starts in the documents folder, not offering its name as a file.
        const QString folder = presetFolder();
        start = QFileInfo(folder).isDir() ? folder : QFileInfo(folder).path();
    }
    const QString file = QFileDialog::getOpenFileName(this, tr("Select a preset file to load"), start,
                                                      tr("Config (*.evt);; All Files (*.*)"));
    if (file.isEmpty())
        return;
    QSettings preset(file, QSettings::IniFormat);
    const QStringList sections = preset.childGroups();
    QStringList missing;
    int defaulted = 0;
    QEventItemList *selected = selectedKind();
    for (QTreeWidgetItem *entry : treeEntries(m_tree)) {
        QEventItemList *kind = getList(entry->text(0));
        if (!kind)
            continue;
        if (!sections.contains(kind->name))
            missing << kind->name;
        preset.beginGroup(kind->name);
        const QVariant enabled = preset.value("enabled");
        const QString on = enabled.toString();
        kind->enabled = on == "1" || on.compare("true", Qt::CaseInsensitive) == 0;
        if (enabled.isValid() && !kind->enabled && on != "0" && on.compare("false", Qt::CaseInsensitive) != 0)
            ++defaulted;
        // A value the file leaves out is 0 (below); one it gives that the
        // item's control does not take is the item's default.
        for (QEventItem &item : kind->items) {
            const QVariant read = preset.value(item.name);
            item.value = read.isValid() ? takenValue(item, read) : read;
            if (read.isValid() && !item.value.isValid()) {
                ++defaulted;
                item.value = item.defaultValue.isValid() ? item.defaultValue : QVariant(item.min);
            }
        }
        preset.endGroup();
        if (kind == selected)
            fillEditors(kind);
    }
    // A kind the file does not name is switched off with its limits at 0.
    if (!missing.isEmpty())
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): Preset %s lacks %s: disabled, limits 0\n\r",
                  file.toUtf8().constData(), missing.join(", ").toUtf8().constData());
    if (defaulted > 0)
        ErrFmtOut(ERRLEVEL_WARNING, 0, 0, "WARNING(gen): Preset %s holds %d values out of range: defaults used\n\r",
                  file.toUtf8().constData(), defaulted);
    m_lastPreset = file;
}
