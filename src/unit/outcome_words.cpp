// SPDX-License-Identifier: GPL-3.0-or-later
#include "unit/outcome_words.h"

#include <cctype>

namespace {

// FrameWord's own words, for frames that are not the outcome of a transaction. Captures have a
// separate table with "echo" and "late reply", so rewording these does not touch the capture
// format.
constexpr const char* kSentWord = "sent";
constexpr const char* kEchoWord = "echo skipped";
constexpr const char* kLateReplyWord = "late reply (answer to the previous request)";
constexpr const char* kNotSentWord = "not sent";

}  // namespace

// The code matters only for an exception: with 4 it gives "exception 4". A value outside the
// listed outcomes ends as "no reply" after the switch.
std::string OutcomeWord(LinkOutcome outcome, uint8_t exceptionCode) {
    switch (outcome) {
        case LinkOutcome::Good:
            return "good";
        case LinkOutcome::NoReply:
            return "no reply";
        case LinkOutcome::Damaged:
            return "damaged reply";
        case LinkOutcome::Exception:
            return "exception " + std::to_string(exceptionCode);
    }
    return "no reply";
}

// These words are also stored: CaptureFrameLine writes them as "reason" and the capture reader
// matches them exactly. Rewording one makes existing captures that hold it unreadable.
std::string DamageWord(DamageReason reason) {
    switch (reason) {
        case DamageReason::None:
            return "";
        case DamageReason::CutShort:
            return "cut short";
        case DamageReason::Crc:
            return "bad CRC";
        case DamageReason::WrongFunction:
            return "wrong function";
        case DamageReason::WrongByteCount:
            return "wrong byte count";
        case DamageReason::WrongEcho:
            return "wrong echo";
        case DamageReason::TooLong:
            return "too long";
    }
    return "";
}

std::string OutcomeWithReason(LinkOutcome outcome, uint8_t exceptionCode, DamageReason reason) {
    const std::string word = OutcomeWord(outcome, exceptionCode);
    // Without this test a damaged reply of unknown reason would end in empty brackets. Any other
    // outcome drops the reason it was given.
    if (outcome != LinkOutcome::Damaged || reason == DamageReason::None) return word;
    return word + " (" + DamageWord(reason) + ")";
}

std::string FrameWord(const LinkFrame& frame) {
    switch (frame.kind) {
        case FrameKind::Request:
            return kSentWord;
        case FrameKind::Reply:
            return OutcomeWord(LinkOutcome::Good);
        case FrameKind::DamagedReply:
            // The 0 only fills the exception code's place; a damaged reply does not show it.
            return OutcomeWithReason(LinkOutcome::Damaged, 0, frame.damage);
        case FrameKind::ExceptionReply:
            return OutcomeWord(LinkOutcome::Exception, frame.exceptionCode);
        case FrameKind::EchoSkipped:
            return kEchoWord;
        case FrameKind::LateReply:
            return kLateReplyWord;
        case FrameKind::SilentAttempt:
            // Reads the same as a transaction that failed in one attempt; only the NoReply case
            // below can add a count.
            return OutcomeWord(LinkOutcome::NoReply);
        case FrameKind::NoReply:
            // A count of 0 or 1 adds nothing, so "after 1 attempts" never appears; 3 gives "no
            // reply after 3 attempts".
            if (frame.attempts <= 1) return OutcomeWord(LinkOutcome::NoReply);
            return OutcomeWord(LinkOutcome::NoReply) + " after " +
                   std::to_string(frame.attempts) + " attempts";
        case FrameKind::NotSent:
            return std::string(kNotSentWord) + " (" + NotSentWhy(frame.notSent) + ")";
    }
    return {};
}

std::string NotSentWhy(NotSentReason reason) {
    switch (reason) {
        // None shares the text of a closed port, as does an unlisted value after the switch, so
        // FrameWord's brackets are not left empty.
        case NotSentReason::None:
        case NotSentReason::PortClosed:
            return "the port is not open";
        case NotSentReason::PortGone:
            return "the port has gone";
        case NotSentReason::AfterNoReply:
            return "no good reply to the request before";
    }
    return "the port is not open";
}

std::string Capitalised(std::string word) {
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char can hold for bytes above 127. An empty word has no first character to change
    // and is returned as it is.
    if (!word.empty()) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return word;
}
