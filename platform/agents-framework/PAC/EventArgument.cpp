/*
 * Registers the event base class by name with the type registry.
 */
#include "platform/agents-framework/PAC/EventArgument.h"

#include "engine/core/TypeRegistry.h"

ENGINE_REGISTER_TYPE(ZORVPlatform::PAC::EventArgument, void, "ZORVPlatform.PAC.EventArgument")
