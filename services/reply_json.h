#pragma once

// Reading JSON replies of the backend: the body decoded by the charset of
// its content type (UTF-8 for a JSON type without a charset, Latin-1
// otherwise), then parsed.

#include "core/json.h"
#include "services/http_client.h"

#include <QCoro/QCoroTask>

// The parsed body; check ok() (invalid JSON and an empty body are not ok).
JsonDoc parseReplyJson(const QByteArray &contentType, const QByteArray &body);
// Reads the whole body of `response` and parses it. A broken transfer fails
// with HttpError.
QCoro::Task<JsonDoc> readReplyJson(HttpResponse response);

// A document holding "{}".
JsonDoc emptyJsonObject();
// `doc` when it is a JSON object; "{}" for anything else (another JSON
// value, invalid JSON, an empty body).
JsonDoc objectOrEmpty(const JsonDoc &doc);
