// The screen runtime in one include: forms, the field and key loop,
// pop-ups, application context, browses and menus, access codes, start-up.
#pragma once
#include "platform/base/form_fields.h"
#include "platform/screen/access.h"
#include "platform/screen/appctx.h"
#include "platform/screen/browse.h"
#include "platform/screen/forms.h"
#include "platform/screen/input.h"
#include "platform/screen/keys.h"
#include "platform/screen/popups.h"
#include "platform/screen/tmain.h"
