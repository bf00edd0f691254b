#pragma once

// The real main window for the suites and tools that need it (its browser included): the
// command line, the pictures at a display scale of 2, the update check's closing, the dialogs'
// screenshots and the screen reader's target.

#include "DialogTestSupport.h"
#include "app/MainFrm.h"

// The main window as the entry routine makes it, named as the dialogs' owner and as the unit's
// window reference for as long as it lives, with small images of distinct colours beyond its
// own.
class MainFormForTests : public TMainForm
{
public:
    MainFormForTests()
    {
        MainFrm::MainForm = this;
        fillWithDistinctImages(cxSmallImages);
    }
    ~MainFormForTests() override
    {
        if (MainFrm::MainForm == this)
            MainFrm::MainForm = nullptr;
    }

private:
    const DialogOwner m_owner {this, cxSmallImages};
};

inline std::unique_ptr<MainFormForTests> makeMainForm()
{
    return std::make_unique<MainFormForTests>();
}
