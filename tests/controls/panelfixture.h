#pragma once
#include "controlgroup.h"
#include "panelowner.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages for the toolkit's strings.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList &list, std::ostream *os)
{
    *os << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

// Every panel test starts from an empty settings store, undimmed, with the
// program's style and resources in place and the toolkit's warnings
// collected. Panels are built on demand under a stand-in parent.
class PanelTest : public testing::Test
{
public:
    // Warnings and errors the toolkit logged during the test.
    static QStringList warnings;

protected:
    void SetUp() override;
    void TearDown() override;

    // A configuration-window panel under a TestOwner, sized and shown.
    QControlGroup *configPanel();
    // A main-window panel under a MainWindowStandIn, hidden.
    QControlGroup *mainPanel();

    std::unique_ptr<TestOwner> owner;
    std::unique_ptr<MainWindowStandIn> mainWindow;
    QControlGroup *panel = nullptr;
};

// The panel's size in the scope configuration window.
constexpr int kPanelWidth = 584;
constexpr int kPanelHeight = 424;
