#pragma once

// The PIN pad's state: the typed entry (up to four numerals, never shown),
// the error line, the shake after a wrong entry, the pad's own keys and the
// sizes of its compact and normal forms. The view (PinPadDialog.qml) binds to
// it and forwards key events; tests drive it without a window.

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class QVariantAnimation;

// The synchronous test a full entry is put to (the parental PIN, a new PIN,
// a playlist PIN), handed to the pad's view as an object.
class PinCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the PIN prompt")
public:
    using Fn = std::function<bool(const QString &entry)>;
    explicit PinCheck(Fn fn, QObject *parent = nullptr) : QObject(parent), m_fn(std::move(fn)) {}
    Q_INVOKABLE bool accepts(const QString &entry) const { return m_fn && m_fn(entry); }

private:
    Fn m_fn;
};

// Sizes of the pad; compact below a window height of 520 px.
struct PinPadMetrics {
    Q_GADGET
    QML_VALUE_TYPE(pinPadMetrics)
    Q_PROPERTY(bool compact MEMBER compact)
    Q_PROPERTY(double panelMaxWidth MEMBER panelMaxWidth)
    Q_PROPERTY(double panelMaxHeight MEMBER panelMaxHeight)
    Q_PROPERTY(double marginH MEMBER marginH)
    Q_PROPERTY(double marginV MEMBER marginV)
    Q_PROPERTY(double iconSize MEMBER iconSize)
    Q_PROPERTY(double iconGap MEMBER iconGap)
    Q_PROPERTY(double titleSize MEMBER titleSize)
    Q_PROPERTY(double subtitleSize MEMBER subtitleSize)
    Q_PROPERTY(double dotsGap MEMBER dotsGap)
    Q_PROPERTY(double dotSize MEMBER dotSize)
    Q_PROPERTY(double keysGap MEMBER keysGap)
    Q_PROPERTY(double keyHeight MEMBER keyHeight)
    Q_PROPERTY(double keySpacing MEMBER keySpacing)
    Q_PROPERTY(double numeralSize MEMBER numeralSize)
public:
    bool compact = false;
    double panelMaxWidth = 400;
    double panelMaxHeight = 0;
    double marginH = 22;
    double marginV = 16;
    double iconSize = 30;
    double iconGap = 8;
    double titleSize = 22;
    double subtitleSize = 14;
    double dotsGap = 14;
    double dotSize = 16;
    double keysGap = 10;
    double keyHeight = 46;
    double keySpacing = 8;
    double numeralSize = 20;
};

bool pinPadCompact(double windowHeight);
PinPadMetrics pinPadMetrics(double windowWidth, double windowHeight);

// The sideways offset of the panel at shake value t (0 to 1): three swings
// that fade to rest.
double pinPadShakeOffset(double t);

class PinPadDialogState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int filled READ filled NOTIFY entryChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(double shakeOffset READ shakeOffset NOTIFY shakeChanged)
    Q_PROPERTY(bool shaking READ shaking NOTIFY shakeChanged)
    Q_PROPERTY(PinCheck *check READ check WRITE setCheck NOTIFY checkChanged)
    // The window whose next frame a full entry waits for before it is
    // submitted; without one the submit waits for the next turn of the event
    // loop.
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    static constexpr int maxFigures = 4;
    static constexpr int shakeMs = 420;

    explicit PinPadDialogState(QObject *parent = nullptr);
    ~PinPadDialogState() override;

    QString entry() const { return m_entry; }
    int filled() const { return int(m_entry.size()); }
    QString errorText() const { return m_errorText; }
    double shakeValue() const;
    double shakeOffset() const;
    bool shaking() const;
    bool isOpen() const { return m_open; }

    PinCheck *check() const { return m_check; }
    void setCheck(PinCheck *check);
    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    // One action per key of the pad.
    Q_INVOKABLE void enterFigure(int figure);
    Q_INVOKABLE void eraseLast();
    Q_INVOKABLE void clearEntry();
    Q_INVOKABLE void submit();
    Q_INVOKABLE void cancel();
    // A tap on a key of the grid: "C", "OK" or a numeral.
    Q_INVOKABLE void pressKey(const QString &key);

    // Keys that no pad key took: numerals of the main row and the keypad,
    // Backspace and Delete (all repeating), Escape, and Enter while no pad
    // key has the focus (a focused key takes Enter as its own press, and the
    // pad must not act on it a second time). True when the key was used.
    Q_INVOKABLE bool handleKey(int key, bool autoRepeat, bool keyFocused);

    Q_INVOKABLE PinPadMetrics metricsFor(double windowWidth, double windowHeight) const
    {
        return pinPadMetrics(windowWidth, windowHeight);
    }

signals:
    void entryChanged();
    void errorTextChanged();
    void shakeChanged();
    void checkChanged();
    void windowChanged();
    // The pad closes with `accepted` (true: the check passed; false: cancelled).
    void closed(bool accepted);

private:
    void setError(const QString &text);
    void close(bool accepted);
    void submitAfterNextFrame();

    QString m_entry;
    QString m_errorText;
    QPointer<PinCheck> m_check;
    QPointer<QQuickWindow> m_window;
    QVariantAnimation *m_shake = nullptr;
    bool m_open = true;
    // Bumped by every change of the entry: a submit scheduled for a full
    // entry runs only if the entry has not changed since.
    quint64 m_entryGeneration = 0;
};
