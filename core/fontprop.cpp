/*
 * Stores a font choice and builds a QFont from it on request. The first checkDB, add or families
 * call creates the database; until then get returns a default font, whatever use has stored.
 */
#include "fontprop.h"

#include <QFontDatabase>

QFontProp::QFontProp(QObject *parent)
    : QObject(parent)
{
}

QFontProp::~QFontProp()
{
    delete m_db;
}

bool QFontProp::checkDB()
{
    if (!m_db)
        m_db = new QFontDatabase;
    return true;
}

int QFontProp::add(const QString &fileName)
{
    checkDB();
    // The result is the id families takes, or -1 when the font cannot be loaded.
    return QFontDatabase::addApplicationFont(fileName);
}

QStringList QFontProp::families(int id)
{
    checkDB();
    return QFontDatabase::applicationFontFamilies(id);
}

void QFontProp::use(const QString &family, const QString &style, bool flag, int pointSize, int second)
{
    m_family = family;
    m_style = style;
    m_flag = flag;
    m_pointSize = pointSize;
    m_second = second;
}

QFont QFontProp::get() const
{
    if (!m_db)
        return QFont();
    return m_db->font(m_family, m_style, m_pointSize);
}
