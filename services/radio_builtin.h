#pragma once

#include "core/models.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

// The radio list shipped with the app: "assets/data/radios.json" in the data
// folder beside the app library.
QString builtInRadiosPath();

// Reads the asset (once per process; later loads reuse the text) and parses
// it in a background worker. Fails when the asset is missing or malformed.
QCoro::Task<QList<StreamItem>> loadBuiltInRadios(QString path = builtInRadiosPath());
