// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "modbus/transaction.h"

// The words for how a transaction, an attempt or a frame ended: one word for
// each outcome, the same on the status line, in the traffic view, in the
// value log and in Apply's message.
//
//   good, no reply, damaged reply, exception 4      (an outcome)
//   cut short, bad CRC, wrong function, ...           (why a reply was damaged)
//   sent, echo skipped                                (frames that end nothing)

// "good", "no reply", "damaged reply", "exception 4".
std::string OutcomeWord(LinkOutcome outcome, uint8_t exceptionCode = 0);
// "cut short", "bad CRC", "wrong function", "wrong byte count", "wrong echo",
// "too long"; empty for DamageReason::None.
std::string DamageWord(DamageReason reason);
// The outcome word with its reason: "damaged reply (bad CRC)"; the outcome
// word alone for an outcome that has no reason.
std::string OutcomeWithReason(LinkOutcome outcome, uint8_t exceptionCode, DamageReason reason);
// The word of one frame: "sent", "good", "damaged reply (cut short)",
// "exception 4", "echo skipped", "late reply (answer to the previous request)",
// "no reply" (an attempt, or a transaction of one), "no reply after 3 attempts",
// "not sent (the port is not open)".
std::string FrameWord(const LinkFrame& frame);
// Why a request did not go out: "the port is not open".
std::string NotSentWhy(NotSentReason reason);
// What the value log and the trend's export say where the port went away and
// where a transaction reached it again.
inline constexpr const char* kPortLostWord = "port lost";
inline constexpr const char* kPortBackWord = "port back";
inline constexpr const char* kAnotherUnitWord = "another unit";
// Polling paused while the configuration tab is shown; no read came for
// longer than values stay fresh (the trend's export).
inline constexpr const char* kPollingPausedWord = "polling paused";
inline constexpr const char* kNoReadWord = "no read";
// The word as a status line's text starts: "No reply".
std::string Capitalised(std::string word);
