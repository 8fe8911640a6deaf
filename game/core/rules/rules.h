// Every header of the pure match rules at once.
#pragma once

#include "core/rules/board_coords.h"
#include "core/rules/board_state.h"
#include "core/rules/card_name.h"
#include "core/rules/classic_layout.h"
#include "core/rules/computer_player.h"
#include "core/rules/dealing.h"
#include "core/rules/deck.h"
#include "core/rules/hand_card.h"
#include "core/rules/hint.h"
#include "core/rules/jacks.h"
#include "core/rules/line_walk.h"
#include "core/rules/move_record.h"
#include "core/rules/play_rules.h"
#include "core/rules/random_source.h"
#include "core/rules/seating.h"
#include "core/rules/sequences.h"
