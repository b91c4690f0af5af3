#pragma once

// A scripted stand-in for the PIN pad and the parental dialog: each prompt
// takes the next step of the script, "types" its entries one after the other
// into the prompt's check (as the pad would after each fourth numeral) and
// closes with true at the first accepted entry, or cancels once they are used
// up. A step may close the flow's screen while its pad is open.

#include "screens/parental/pin_flows.h"

#include <QCoro/QCoroTimer>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <chrono>

struct PinStep {
    QStringList entries; // typed in order; none: cancelled at once
    bool closeContext = false; // the screen closes while the pad is open
};

struct ShownPrompt {
    QString title;
    QString subtitle;
};

class ScriptedPinUi : public PinFlowUi {
public:
    QList<PinStep> script;
    QList<ShownPrompt> prompts;
    QStringList notices;
    int parentalDialogs = 0;
    // The screen a closing step deletes.
    QPointer<QObject> contextToClose;

    ScriptedPinUi() { installPinFlowUi(this); }
    ~ScriptedPinUi() override { installPinFlowUi(nullptr); }

    QCoro::Task<bool> prompt(QObject *, QString title, QString subtitle, PinCheckFn check) override
    {
        prompts.append({title, subtitle});
        const PinStep step = script.isEmpty() ? PinStep{} : script.takeFirst();
        // The pad answers later, as a real dialog would.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        if (step.closeContext && contextToClose)
            delete contextToClose.data();
        for (const QString &entry : step.entries)
            if (check(entry))
                co_return true;
        co_return false;
    }
    QCoro::Task<void> showParentalDialog(QObject *, AppController *) override
    {
        ++parentalDialogs;
        co_return;
    }
    void showNotice(QObject *, QString text) override { notices.append(text); }
};
