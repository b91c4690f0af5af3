/*
 * Keeps typed preferences in memory and mirrors them to one JSON file. `reload` sorts the file's
 * members into typed values and foreign ones; the getters read only the typed map. Each setter
 * goes through `setValue`, which writes a changed copy of the map to disk and takes it over only
 * when that succeeded. The readable flag set by `reload` decides whether `writeFile` may touch the
 * file at all.
 */
#include "core/prefs_store.h"

#include "core/app_log.h"
#include "core/json.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
// Nothing here deletes this store: one given to `setInstance` stays its caller's to free, and a
// null one makes the next `instance` call create the default store.
PrefsStore *g_instance = nullptr;
const QString kTag = QStringLiteral("prefs");
} // namespace

PrefsStore::PrefsStore(const QString &filePath, QObject *parent) : QObject(parent), m_path(filePath)
{
    reload();
}

QString PrefsStore::defaultFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/shared_preferences.json");
}

PrefsStore &PrefsStore::instance()
{
    if (!g_instance)
        g_instance = new PrefsStore(defaultFilePath());
    return *g_instance;
}

void PrefsStore::setInstance(PrefsStore *store)
{
    g_instance = store;
}

bool PrefsStore::reload()
{
    QFile file(m_path);
    if (!file.exists()) {
        // A missing file is no failure: the store stays writable, so that the first set can create
        // it.
        m_values.clear();
        m_readable = true;
        return true;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        AppLog::instance().error(kTag, QStringLiteral("cannot read %1: %2; keeping it untouched and refusing writes")
                                           .arg(m_path, file.errorString()));
        // The values already in memory stay as they were; only writing is blocked.
        m_readable = false;
        return false;
    }
    const QByteArray bytes = file.readAll();
    file.close();
    const JsonDoc doc = JsonDoc::parse(bytes);
    if (!doc.ok() || !doc.root().isObject()) {
        // The stamp goes down to milliseconds because QFile::rename does not overwrite: a name
        // already taken would make the move fail.
        const QString aside = m_path + QStringLiteral(".corrupt-")
                              + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        const bool moved = QFile::rename(m_path, aside);
        AppLog::instance().error(kTag, QStringLiteral("%1 is not a valid preferences file (%2); %3")
                                           .arg(m_path, doc.ok() ? QStringLiteral("not an object") : doc.error(),
                                                moved ? QStringLiteral("kept as ") + aside
                                                      : QStringLiteral("could not move it aside")));
        m_values.clear();
        // Writing over a file we could not move aside would destroy it.
        m_readable = moved;
        return m_readable;
    }
    QMap<QString, QVariant> values;
    QMap<QString, QByteArray> foreign;
    for (auto [key, value] : doc.root().members()) {
        const QString name = jsonText(key);
        if (value.isString()) {
            values.insert(name, value.toText());
        } else if (value.isBool()) {
            values.insert(name, value.toLooseBool());
        } else if (value.isInteger() && value.toLooseInt()) {
            // Held as qint64 because `getInt` accepts that type alone. An integer for which
            // `toLooseInt` gives no value ends up in the last branch, as foreign.
            values.insert(name, QVariant::fromValue<qint64>(*value.toLooseInt()));
        } else if (value.isArray()) {
            QStringList list;
            // One element that is not text makes the whole array foreign: ["a", 1] is not offered
            // as a list, while [] is an empty text list.
            bool allText = true;
            for (JsonView v : value.elements()) {
                if (!v.isString()) {
                    allText = false;
                    break;
                }
                list << v.toText();
            }
            if (allText)
                values.insert(name, list);
            else
                foreign.insert(name, value.toText().toUtf8());
        } else {
            // Reals, objects, null: not a value this store hands out.
            foreign.insert(name, value.toText().toUtf8());
        }
    }
    m_values = values;
    m_foreign = foreign;
    m_readable = true;
    return true;
}

std::optional<QString> PrefsStore::getString(const QString &key) const
{
    // The held type is tested first because QVariant converts freely: without the test a stored
    // integer 5 would come back as the text "5".
    auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::QString)
        return std::nullopt;
    return it->toString();
}

std::optional<bool> PrefsStore::getBool(const QString &key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::Bool)
        return std::nullopt;
    return it->toBool();
}

std::optional<qint64> PrefsStore::getInt(const QString &key) const
{
    auto it = m_values.constFind(key);
    // LongLong is the type id of qint64; a value put in as a plain int would count as absent.
    if (it == m_values.cend() || it->typeId() != QMetaType::LongLong)
        return std::nullopt;
    return it->toLongLong();
}

std::optional<QStringList> PrefsStore::getStringList(const QString &key) const
{
    auto it = m_values.constFind(key);
    if (it == m_values.cend() || it->typeId() != QMetaType::QStringList)
        return std::nullopt;
    return it->toStringList();
}

bool PrefsStore::setString(const QString &key, const QString &value)
{
    return setValue(key, value);
}

bool PrefsStore::setBool(const QString &key, bool value)
{
    return setValue(key, value);
}

bool PrefsStore::setInt(const QString &key, qint64 value)
{
    return setValue(key, QVariant::fromValue<qint64>(value));
}

bool PrefsStore::setStringList(const QString &key, const QStringList &value)
{
    return setValue(key, value);
}

bool PrefsStore::remove(const QString &key)
{
    // Removing an unknown key succeeds without a write or a signal.
    if (!m_values.contains(key) && !m_foreign.contains(key))
        return true;
    QMap<QString, QVariant> next = m_values;
    next.remove(key);
    // Taken out before the write, as `writeFile` merges the foreign members and would put the
    // removed key back. A failed write restores it.
    const QByteArray foreign = m_foreign.take(key);
    if (!writeFile(next)) {
        if (!foreign.isNull())
            m_foreign.insert(key, foreign);
        return false;
    }
    m_values = next;
    emit changed(key);
    return true;
}

// The common path of the setters: copy, write, take over, then signal. Setting a value equal to
// the old one still writes the file and emits `changed`.
bool PrefsStore::setValue(const QString &key, const QVariant &value)
{
    QMap<QString, QVariant> next = m_values;
    next.insert(key, value);
    // A typed value replaces whatever foreign value the key held.
    const QByteArray foreign = m_foreign.take(key);
    if (!writeFile(next)) {
        if (!foreign.isNull())
            m_foreign.insert(key, foreign);
        return false;
    }
    // Taken over before the signal, so that a slot reading the key back gets the new value.
    m_values = next;
    emit changed(key);
    return true;
}

bool PrefsStore::writeFile(const QMap<QString, QVariant> &values)
{
    // Refused before anything is opened, so the file that could not be read keeps its content.
    if (!m_readable) {
        AppLog::instance().warn(kTag, QStringLiteral("not writing %1: the stored file could not be read").arg(m_path));
        return false;
    }
    OrderedJson doc = OrderedJson::object();
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const std::string key = it.key().toStdString();
        // The cases must cover each type the setters and `reload` store, since a type without a
        // case would be left out of the file.
        switch (it->typeId()) {
        case QMetaType::QString:
            doc[key] = it->toString().toStdString();
            break;
        case QMetaType::Bool:
            doc[key] = it->toBool();
            break;
        case QMetaType::LongLong:
            doc[key] = it->toLongLong();
            break;
        case QMetaType::QStringList: {
            OrderedJson list = OrderedJson::array();
            for (const QString &s : it->toStringList())
                list.push_back(s.toStdString());
            doc[key] = list;
            break;
        }
        default:
            break;
        }
    }
    // Foreign members come after the typed ones, and a typed value of the same key wins.
    for (auto it = m_foreign.cbegin(); it != m_foreign.cend(); ++it) {
        if (values.contains(it.key()))
            continue;
        OrderedJson value = OrderedJson::parse(it->toStdString(), nullptr, false);
        if (!value.is_discarded())
            doc[it.key().toStdString()] = std::move(value);
    }
    // QSaveFile does not create missing folders, and on a first run this one may not exist.
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly)) {
        AppLog::instance().error(kTag, QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString()));
        return false;
    }
    // The result needs no check: QSaveFile remembers a write error and `commit` then fails,
    // leaving the old file in place.
    file.write(toJsonBytes(doc));
    if (!file.commit()) {
        AppLog::instance().error(kTag, QStringLiteral("cannot write %1: %2").arg(m_path, file.errorString()));
        return false;
    }
    return true;
}
