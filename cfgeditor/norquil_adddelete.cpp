// Adding values and sub-keys through the new-value dialog, and deleting the
// selected value or key. Every change goes into the open store tree and
// marks the file modified; the file changes only on Apply.
#include "norquil.h"

#include "messages.h"
#include "ui_norquil.h"

#include <QMessageBox>
#include <QStandardItemModel>

void Norquil::AddNewValue(NewValueDialog::Type type, const QString &name, const QString &data)
{
    // Before a key has been chosen there is nothing to add under.
    if (m_keyPath.isEmpty())
        return;
    switch (type) {
    case NewValueDialog::String:
        ValueString(m_keyPath, name, data, true);
        break;
    case NewValueDialog::Numeric:
        ValueDWORD(m_keyPath, name, data, true, true);
        break;
    case NewValueDialog::SubKey:
        NewSubKey(m_keyPath, name, true);
        return;
    }
    EnumKeyAndValues(m_store, m_keyPath.toUtf8());
}

void Norquil::NewSubKey(const QString &keyPath, const QString &name, bool addToTree)
{
    const QByteArray path = (keyPath + QLatin1Char('\\') + name).toUtf8();
    const bool existed = kvCFGKeyExists(m_store, path.constData());
    const int result = kvCFGAddKeyString(m_store, path.constData(), nullptr, nullptr, nullptr,
                                         nullptr);
    SetModified(true);

    // The tree gains an item only for a key that is really new there, so a
    // repeated or empty name leaves no phantom entry.
    QTreeWidgetItem *current = ui->configTree->currentItem();
    if (!addToTree || !current || PathFromId(current) != keyPath || existed || result != 0
        || !kvCFGKeyExists(m_store, path.constData()))
        return;
    new QTreeWidgetItem(current, {name});
}

void Norquil::onDeleteButtonClick()
{
    QString name;
    QString holder;
    const QModelIndex current = ui->valueList->currentIndex();
    if (current.isValid())
        name = current.sibling(current.row(), 0).data().toString();
    if (!name.isEmpty()) {
        holder = m_keyPath;
    } else {
        // No value chosen: the key itself goes. A root has no key holding it.
        const QTreeWidgetItem *item = ui->configTree->currentItem();
        if (!item || !item->parent())
            return;
        name = item->text(0);
        holder = PathFromId(item->parent());
    }

    if (QMessageBox::question(this, kNorquilTitle, kDeleteQuestion.arg(name, holder),
                              QMessageBox::Yes | QMessageBox::No)
        != QMessageBox::Yes)
        return;
    DeleteKey(holder, name);
    EnumKeyAndValues(m_store, holder.toUtf8());
}

void Norquil::DeleteKey(const QString &keyPath, const QString &name)
{
    kvCFGDeleteValue(m_store, keyPath.toUtf8().constData(), name.toUtf8().constData());
    OpenConfig(QString());
    SetModified(true);
}
