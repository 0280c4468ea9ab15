// The ads demo: one operation per ad action, for a test screen with a button each. Nothing in the
// game calls them.
#pragma once

#include "ads/mediation_handler.h"

class Demoscene : public engine::Component {
public:
    void SHOWIAD();
    void LOADIAD();
    void SHOWBAD();
    void HIDEBAD();
    void SHOWMBAD();
    void HIDEMBAD();
    // A rewarded video whose reward is a new load of the format.
    void SHOWRAWAD();
    void LOADRAWAD();
};
