#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class Ui_NewValueDialogClass;

// The small window that asks for the type, name and data of a new value or
// sub-key. It has no parent: the main window owns it and shows it again on
// every press of "New" without blocking itself.
class NewValueDialog : public QDialog
{
    Q_OBJECT

public:
    // The index of the type combo box.
    enum Type { String = 0, Numeric = 1, SubKey = 2 };
    Q_ENUM(Type)

    NewValueDialog();
    ~NewValueDialog() override;

signals:
    void AddNewValue(NewValueDialog::Type type, const QString &name, const QString &data);

private:
    void OnAccepted();

    std::unique_ptr<Ui_NewValueDialogClass> ui;
};
