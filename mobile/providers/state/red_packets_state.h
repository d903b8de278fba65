#pragma once

// What the red packet family keeps for the signed-in user. Red packets travel inside messages, so
// their records live with the messages; this holds only what the family adds beside them.
struct RedPacketsState { };
