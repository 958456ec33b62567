#include "Script/Start/VersionUrl.h"

const std::string VersionUrl::Url = "https://" VERSION_URL_HOST "/zub";
const std::string VersionUrl::Identifier = "com.fensdk.trelk.a1";
