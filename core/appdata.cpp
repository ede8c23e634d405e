#include "appdata.h"

AppData &AppData::instance() {
    static AppData data;
    return data;
}

AppData &appData = AppData::instance();

bool isFx(const QString &name) {
    return appData.mFxSymsName.contains(name);
}
