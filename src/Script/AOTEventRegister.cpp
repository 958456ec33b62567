/*
 * Binds an empty handler to GameInitSucc, so that message has a subscriber.
 */
#include "Script/AOTEventRegister.h"

#include "Script.AOT/Event/AOTEventCenter.h"
#include "Script.AOT/Msg/H2AMsg.h"

void AOTEventRegister::Subscribe() {
    AOT::AOTEventCenter::Subscribe(AOT::H2AMsg::GameInitSucc, &GameInitSucc);
}

void AOTEventRegister::GameInitSucc() {}
