// What installseq looks for after an item's own process has ended, and how
// often: its companions (installplan, installtrace, installwait) take these
// facts from here.
#pragma once

// The class of the installer window searched for.
inline constexpr char InstallerWindowClass[] = "InstallShield_Win";

enum : unsigned {
    FollowUpPollMs = 500,    // between the searches, and before the first
    FollowUpMaxPolls = 120,  // about a minute of searching
};
