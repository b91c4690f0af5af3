#pragma once

#include <QString>

// The playlist upload page: the current backend origin (else the default
// one), exactly as stored, followed directly by the configured upload path.
QString uploadSiteUrl();
