/*
 * Joins origin and upload path without adding a slash.
 */
#include "services/upload_site.h"

#include "core/build_settings.h"
#include "services/origin_manager.h"

QString uploadSiteUrl()
{
    return backendRequestBase() + BuildSettings::current().uploadSitePath;
}
