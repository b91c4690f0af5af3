#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <stdexcept>

// A value that could not be persisted (the file cannot be written, or writes
// are refused because the stored file could not be read).
class PrefsWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key-value preferences store: text, bool, integer and text-list values in
// one JSON file in the per-user application-data folder. Every set is written
// at once with an atomic replace, so a crash never leaves half a file.
//
// A file that cannot be parsed is kept aside (renamed with a time stamp) and
// the store starts empty; a file that cannot be read at all makes the store
// refuse writes until a later `reload` succeeds, so nothing stored is lost.
class PrefsStore : public QObject {
    Q_OBJECT
public:
    explicit PrefsStore(const QString &filePath, QObject *parent = nullptr);

    // The process-wide store (created on first use in the application-data
    // folder). Tests replace it with `setInstance`.
    static PrefsStore &instance();
    static void setInstance(PrefsStore *store);
    static QString defaultFilePath();

    QString filePath() const { return m_path; }
    // False while the file exists but could not be read.
    bool isReadable() const { return m_readable; }
    // Reads the file again; returns isReadable().
    bool reload();

    bool contains(const QString &key) const { return m_values.contains(key); }
    QStringList keys() const { return m_values.keys(); }

    // A value of another type than asked for counts as absent.
    std::optional<QString> getString(const QString &key) const;
    std::optional<bool> getBool(const QString &key) const;
    std::optional<qint64> getInt(const QString &key) const;
    std::optional<QStringList> getStringList(const QString &key) const;

    // Each returns false when the value could not be persisted (the value in
    // memory is then left unchanged).
    bool setString(const QString &key, const QString &value);
    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, qint64 value);
    bool setStringList(const QString &key, const QStringList &value);
    bool remove(const QString &key);

signals:
    void changed(const QString &key);

private:
    bool setValue(const QString &key, const QVariant &value);
    bool writeFile(const QMap<QString, QVariant> &values);

    QString m_path;
    QMap<QString, QVariant> m_values;
    // Members of the file that are none of the four value types (written by
    // another build, or by hand): never offered to readers, but written back
    // unchanged so that no write of ours drops them.
    QMap<QString, QByteArray> m_foreign;
    bool m_readable = true;
};
