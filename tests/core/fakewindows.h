/*
 * Test doubles for the chart windows and their registry. A FakeWindow owns its own Symbol and
 * keeps in public fields what a test presets or what the code under test did to it: status texts,
 * the loading flag and a redraw count. A FakeRegistry owns FakeWindows and is
 * appData.mMdiController for as long as it lives. The code under test finds the windows through
 * windows(). minuteBar builds a bar whose high and low always bracket the close.
 */
#pragma once

// Plain stand-ins for the chart windows and their manager, as the chart layer will install them.

#include "core/appdata.h"
#include "core/symbol.h"
#include "core/symbolwindow.h"
#include "core/windowregistry.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <vector>

class FakeWindow : public SymbolWindow {
public:
    explicit FakeWindow(const QString &name, int tf = 1)
        : mSymbol(std::make_unique<Symbol>(name))
        , mTF(tf) {
        // The symbol points back to the window that owns it.
        mSymbol->mWindow = this;
    }

    Symbol *symbol() override { return mSymbol.get(); }

    [[nodiscard]] int windowTF() const override { return mTF; }

    [[nodiscard]] QPointF tapPoint() const override { return mTap; }

    void setTapPoint(QPointF point) override { mTap = point; }

    // With the default index 2, the size is zoomPreset(2) unless a test changes mBarDrawSzIdx.
    [[nodiscard]] BarDrawSize barDrawSize() const override { return zoomPreset(mBarDrawSzIdx); }

    [[nodiscard]] bool useAllPatterns() const override { return mUseAllPatterns; }

    // A code with no entry counts as off.
    [[nodiscard]] bool patternOn(const QString &code) const override { return mPatterns.value(code, false); }

    [[nodiscard]] int64_t lastUserActionTick() const override { return mUserTick; }

    void setStatusText(const QString &text) override {
        mStatusText = text;
        mStatusTexts << text;
    }

    void setLoading(bool loading) override { mLoading = loading; }

    void redraw() override { ++mRedraws; }

    std::unique_ptr<Symbol> mSymbol;
    int mTF;
    QPointF mTap;
    int64_t mUserTick = 0;
    int mBarDrawSzIdx = 2;
    bool mUseAllPatterns = true;
    QHash<QString, bool> mPatterns;
    QString mStatusText;
    QStringList mStatusTexts; // every status text shown, in order
    bool mLoading = false;
    int mRedraws = 0;
};

class FakeRegistry : public WindowRegistry {
public:
    // The destructor sets the pointer back to null, so the app sees no controller once the
    // registry is gone.
    FakeRegistry() { appData.mMdiController = this; }

    ~FakeRegistry() override { appData.mMdiController = nullptr; }

    // Copying is deleted because a copy's destructor would also clear the controller pointer.
    FakeRegistry(const FakeRegistry &) = delete;
    FakeRegistry &operator=(const FakeRegistry &) = delete;

    // The pointers do not own the windows. They stay valid while the registry holds them and come
    // back in the order the windows were added.
    [[nodiscard]] std::vector<SymbolWindow *> windows() const override {
        std::vector<SymbolWindow *> list;
        for (const auto &window : mWindows) {
            list.push_back(window.get());
        }
        return list;
    }

    // Each window lives on the heap, so the returned reference stays valid after later adds.
    FakeWindow &add(const QString &name, int tf = 1) {
        mWindows.push_back(std::make_unique<FakeWindow>(name, tf));
        return *mWindows.back();
    }

    std::vector<std::unique_ptr<FakeWindow>> mWindows;
};

// A minute bar of 2021-08-02 (a Monday) unless another date is given; prices around 10.
inline Bar minuteBar(int64_t hhmm, int64_t volume = 100, int64_t date = 20210802, double close = 10.5) {
    // The time is hhmm * 100, so seconds are 00. With the defaults the bar is 10.0 / 11.0 / 9.0 /
    // 10.5. A close of 12 raises the high to 12.
    return {date, hhmm * 100, 10.0, std::max(11.0, close), std::min(9.0, close), close, volume};
}
