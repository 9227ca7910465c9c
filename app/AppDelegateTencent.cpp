// The Tencent Weibo log-in values: restored at launch, saved after the OAuth exchange, and
// dropped by tencentIsLogIn once their five days are over.
#include "app/AppDelegate.h"
#include "app/CalendarClock.h"
#include "app/TencentValues.h"

void AppDelegate::loadTencentValues()
{
    const TencentValues stored = TencentValues::load();
    tokenKeyForTencent = stored.tokenKey;
    tokenSecretForTencent = stored.tokenSecret;
    usernameForTencent = stored.username;
    expireTimeForTencent = stored.expireTime;
}

void AppDelegate::saveTencentValues()
{
    TencentValues{tokenKeyForTencent, tokenSecretForTencent, usernameForTencent, expireTimeForTencent}.store();
}

// The fields and the store are filled from the same parsed values, so a later loadTencentValues
// gives back what is set here. The time is passed in from CalendarClock, the same clock that
// tencentIsLogIn judges expiry by.
void AppDelegate::parseTokenKeyWithResponseThenSave(const std::string& response)
{
    const TencentValues values = TencentValues::fromTokenReply(response, CalendarClock::now());
    tokenKeyForTencent = values.tokenKey;
    tokenSecretForTencent = values.tokenSecret;
    usernameForTencent = values.username;
    expireTimeForTencent = values.expireTime;
    values.store();
}

bool AppDelegate::tencentIsLogIn()
{
    // Reloading first makes the stored values decide: whatever the fields held unsaved is
    // overwritten.
    loadTencentValues();
    const TencentValues current{tokenKeyForTencent, tokenSecretForTencent, usernameForTencent, expireTimeForTencent};
    if (current.isValidAt(CalendarClock::now()))
        return true;
    tokenKeyForTencent.clear();
    tokenSecretForTencent.clear();
    usernameForTencent.clear();
    expireTimeForTencent.clear();
    // Storing the emptied values matters as much as clearing the fields, since the next call
    // reloads from the store and would otherwise bring the expired token back.
    saveTencentValues();
    return false;
}
