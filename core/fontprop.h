#pragma once
#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

class QFontDatabase;

// Holds the program's font choice and, once needed, a font database through
// which application fonts are registered and fonts are made. GUI thread only.
class QFontProp : public QObject
{
    Q_OBJECT
public:
    explicit QFontProp(QObject *parent = nullptr);
    ~QFontProp() override;

    bool checkDB();
    int add(const QString &fileName);
    QStringList families(int id);
    void use(const QString &family, const QString &style, bool flag, int pointSize, int second);
    QFont get() const;

private:
    QFontDatabase *m_db = nullptr;
    QString m_family;
    QString m_style;
    int m_pointSize = 0;
    int m_second = 0;
    bool m_flag = false;
};
