/*
 * Spies on every signal declared by the target's own class, skipping inherited ones, and keeps
 * each spy's signal name at the same index. take() turns what was recorded into text such as
 * name("a",true) and clears the spies, while pending() only counts. Output is grouped signal by
 * signal in declaration order, so the order between different signals is lost: a(), b(), a() comes
 * out as a(), a(), b().
 */
#include "linksignalrecorder.h"

#include <QMetaMethod>
#include <QSignalSpy>

namespace {

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString describe(const QVariant &value)
{
    // QList<QString> has no case in the switch, so it is handled first, with each item quoted and
    // joined by commas, for example ["a","b"].
    if (value.userType() == qMetaTypeId<QList<QString>>()) {
        QStringList items;
        for (const QString &item : value.value<QList<QString>>())
            items.append(quoted(item));
        return QLatin1Char('[') + items.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    switch (value.userType()) {
    case QMetaType::QString:
        return quoted(value.toString());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        // Any other type uses QVariant's own conversion, which gives an empty string for types it
        // cannot convert.
        return value.toString();
    }
}

} // namespace

LinkSignalRecorder::LinkSignalRecorder(QObject *target, const QList<QByteArray> &ignored)
{
    // Registered so that QSignalSpy can store arguments of this type.
    qRegisterMetaType<QList<QString>>();
    const QMetaObject *meta = target->metaObject();
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        // The server's word that it has caught up is its own pacing, not a message of the link.
        if (method.methodType() != QMetaMethod::Signal || ignored.contains(method.name())
            || method.name() == "caughtUp")
            continue;
        // The "2" is the prefix the SIGNAL() macro adds, and the string-based QSignalSpy
        // constructor expects it.
        m_spies.append(new QSignalSpy(target, QByteArray("2") + method.methodSignature()));
        m_names.append(method.name());
    }
}

LinkSignalRecorder::~LinkSignalRecorder()
{
    qDeleteAll(m_spies);
}

QStringList LinkSignalRecorder::take()
{
    QStringList calls;
    for (int i = 0; i < m_spies.size(); ++i) {
        for (const QList<QVariant> &arguments : qAsConst(*m_spies.at(i))) {
            QStringList texts;
            for (const QVariant &argument : arguments)
                texts.append(describe(argument));
            calls.append(QString::fromLatin1(m_names.at(i)) + QLatin1Char('(') + texts.join(QLatin1Char(','))
                         + QLatin1Char(')'));
        }
        // Each spy is cleared after it is read, so every emission is returned by exactly one
        // take().
        m_spies.at(i)->clear();
    }
    return calls;
}

int LinkSignalRecorder::pending() const
{
    int count = 0;
    for (const QSignalSpy *spy : m_spies)
        count += spy->count();
    return count;
}
