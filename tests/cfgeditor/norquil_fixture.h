#pragma once

#include "norquil.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Answers every modal window that comes up while it lives (message boxes of
// the editor, the file dialog), each once, in order, and keeps what they
// said. A message box is answered by the text of one of its buttons; when
// the answers run out the last one is used again.
class ModalAnswerer : public QObject
{
public:
    explicit ModalAnswerer(QStringList buttonTexts);
    explicit ModalAnswerer(std::function<void(QWidget *)> handler);

    // The texts of the message boxes, the titles of every modal window.
    QStringList texts() const { return m_texts; }
    QStringList titles() const { return m_titles; }
    int count() const { return m_titles.size(); }

private:
    void poll();
    void answerMessageBox(QWidget *modal);

    QTimer m_timer;
    QStringList m_answers;
    std::function<void(QWidget *)> m_handler;
    QStringList m_texts;
    QStringList m_titles;
};

// A fresh configuration folder for each test, and the editor on it.
class NorquilTest : public ::testing::Test
{
public:
    static QString configDir();
    static QString configFile(const QString &name = QStringLiteral("config.xml"));
    static QByteArray fileBytes(const QString &path);

    // Writes a store file from this process; the store forgets the tree after
    // it, so the editor reads the file as another process would.
    static void writeStore(const QString &path, const std::function<void(KVCFGHANDLE)> &fill);
    // The usual fixture: HKX\Panel with a few values, nested keys, values at
    // a root, under every root.
    static void writeSampleStore(const QString &path = configFile());

    // Runs the store tool in a process of its own; its output without the
    // final line end.
    static QString runTool(const QStringList &arguments, int *exitCode = nullptr);

protected:
    void SetUp() override;
    void TearDown() override;

    Norquil *openEditor();
    void reopenEditor();

    QTreeWidget *tree() const;
    QTableView *valueList() const;
    QLineEdit *valueData() const;
    QLineEdit *searchInput() const;
    QTableView *searchResults() const;
    QPushButton *button(const char *objectName) const;
    QToolButton *toolButton(const char *objectName) const;

    QTreeWidgetItem *treeItem(const QString &path) const;
    void selectKey(const QString &path);
    void clickValue(const QString &name);
    // The value list as shown: names in view order, and each name's text.
    QStringList shownNames() const;
    QMap<QString, QString> shownValues() const;
    QStringList topLevelNames() const;
    QStringList childNames(const QString &path) const;

    bool applyEnabled() const;

    std::unique_ptr<Norquil> m_editor;
};
