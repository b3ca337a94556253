// The scope-type table against its readers that name things by text or keep
// their own list: a misspelt slot or signal name would make a remote or
// front-panel choice do nothing, and a Ctrl letter that disagreed with its
// row would store another type than the other fronts.
#include "fpmenuscope.h"
#include "keytable.h"
#include "mainwindow.h"
#include "scopetypes.h"

#include <QByteArray>
#include <QMetaObject>

#include <gtest/gtest.h>

TEST(ScopeTypes, RowsNameTheWindowsSlotsThePanelsSignalsAndTheirCtrlLetter)
{
    for (const scopetype::Row *row = scopetype::begin(); row != scopetype::end(); ++row) {
        SCOPED_TRACE(row->control);
        if (row->code) {
            EXPECT_EQ(qstrlen(row->code), 4u);
        }
        if (!row->slot) {
            EXPECT_EQ(row->httpName, nullptr);
            EXPECT_EQ(row->panelLabel, nullptr);
            continue;
        }
        const QByteArray method = QByteArray(row->slot) + "(int,int)";
        EXPECT_GE(MainWindow::staticMetaObject.indexOfSlot(method.constData()), 0) << method.constData();
        if (row->panelLabel) {
            EXPECT_GE(CFPMenuScope::staticMetaObject.indexOfSignal(method.constData()), 0) << method.constData();
        }
        for (const char letter : {row->key, row->otherKey}) {
            if (!letter)
                continue;
            const KeyAction action = keyAction(letter, KeyCtrl, false);
            EXPECT_EQ(action.kind, KeyAction::ScopeType) << letter;
            EXPECT_EQ(action.a, row->control) << letter;
            // The slot the letter shows is a row's, so the window has it.
            const scopetype::Row *shown = scopetype::find(action.b);
            ASSERT_NE(shown, nullptr) << letter;
            EXPECT_NE(shown->slot, nullptr) << letter;
        }
        EXPECT_EQ(scopetype::find(row->control), row);
    }
}
