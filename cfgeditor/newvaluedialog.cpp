/*
 * Hands the chosen type, name and data to the main window through the AddNewValue signal when the
 * user accepts, then resets the fields, because the same dialog object is shown again for the next
 * entry.
 */
#include "newvaluedialog.h"

#include "stylesheet.h"
#include "ui_newvaluedialog.h"

NewValueDialog::NewValueDialog()
    : ui(std::make_unique<Ui_NewValueDialogClass>())
{
    ui->setupUi(this);
    applyNorquilStyleSheet(this);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &NewValueDialog::OnAccepted);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &QDialog::close);
}

NewValueDialog::~NewValueDialog() = default;

void NewValueDialog::OnAccepted()
{
    // The cast relies on the combo box listing its entries in the order of Type.
    emit AddNewValue(static_cast<Type>(ui->typeComboBox->currentIndex()),
                     ui->nameLineEdit->text(), ui->valueLineEdit->text());
    done(QDialog::Accepted);
    ui->typeComboBox->setCurrentIndex(String);
    ui->nameLineEdit->clear();
    ui->valueLineEdit->clear();
}
