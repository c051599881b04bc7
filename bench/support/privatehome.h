#pragma once

// A home of a benchmark's own, for as long as the object lives: HOME and the XDG folders below it, so
// that a run never touches the user's settings or documents.

#include <QDir>
#include <QTemporaryDir>

class PrivateHome
{
public:
    PrivateHome()
    {
        qputenv("HOME", m_home.path().toUtf8());
        for (const char *folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"}) {
            const QString path = m_home.path() + QLatin1Char('/') + QLatin1String(folder);
            QDir().mkpath(path);
            qputenv(folder, path.toUtf8());
        }
        QDir().mkpath(m_home.path() + QStringLiteral("/Documents"));
    }

    QString path() const { return m_home.path(); }

private:
    QTemporaryDir m_home;
};
