// may-restart: an installer that may restart the machine at its end, with
// nothing in its command line to stop it. A restart ends installseq with
// everything else: the items after this one never run, nor the import of
// arunonce.reg that ends a run. The installers' own reading of their
// restart switches is in installer_command.cpp; an engine whose restart only
// its own data decides (NSIS's script, an InstallScript setup's response
// file) gets no warning, since the line cannot tell.
#include "planner/checks.h"

namespace {

// What a restart at the end of the item costs the run.
std::string Cost(const CheckContext& context, int item) {
    const int count = ItemCount(context.input.list);
    const std::string import = "the import of c:\\sysprep\\arunonce.reg that ends the run";
    std::string rest;
    if (item + 1 == count) rest = "item " + std::to_string(count) + " never runs, nor " + import;
    else if (item < count)
        rest = "items " + std::to_string(item + 1) + (item + 2 == count ? " and " : " to ") +
               std::to_string(count) + " never run, nor " + import;
    else
        rest = import + " never runs";
    return "a restart ends installseq, so " + rest;
}

// How the engine may restart the machine, in words that fit the switches
// read; empty when it will not.
std::string HowItRestarts(QuietTarget target, const std::string& arguments) {
    switch (target) {
        case QuietTarget::Msiexec:
        case QuietTarget::InstallShieldMsi: {
            const std::string passed =
                target == QuietTarget::Msiexec ? arguments
                                               : ReadInstallShieldCommand(arguments).msiArguments;
            const MsiexecCommand command = ReadMsiexecCommand(passed);
            const std::string through =
                target == QuietTarget::Msiexec ? "msiexec" : "msiexec (through /v)";
            if (MsiexecForcesRestart(command))
                return "runs " + through + " with /forcerestart or REBOOT=Force, so Windows "
                       "Installer restarts the machine at the end whatever the package needs";
            if (!MsiexecMayRestart(command)) return "";
            if (command.restart == RestartOption::Prompt)
                return "runs " + through + " with /promptrestart, so Windows Installer asks to "
                       "restart the machine when the package needs it";
            return "runs " + through + " without /norestart or REBOOT=ReallySuppress, so "
                   "Windows Installer restarts the machine at the end when the package needs "
                   "it (without asking under /qn)";
        }
        case QuietTarget::Wusa: {
            const WusaCommand command = ReadWusaCommand(arguments);
            if (command.restart == RestartOption::No) return "";
            if (command.restart == RestartOption::Force)
                return "runs wusa with /forcerestart, so it restarts the machine after the update";
            if (command.restart == RestartOption::Prompt)
                return "runs wusa with /promptrestart or /warnrestart, so it asks to restart, or "
                       "warns and restarts, when the update needs it";
            return "runs wusa without /norestart, so it restarts the machine when the update "
                   "needs it (without asking under /quiet)";
        }
        case QuietTarget::Inno: {
            const InnoCommand command = ReadInnoCommand(arguments);
            if (command.noRestart) return "";
            if (command.verySilent)
                return "runs an Inno Setup installer with /VERYSILENT and without /NORESTART, so "
                       "it restarts the machine without asking when its installation needs it";
            if (command.silent)
                return "runs an Inno Setup installer with /SILENT and without /NORESTART, so it "
                       "asks \"Reboot now?\" in a message box when its installation needs a "
                       "restart, which holds the run until answered";
            return "runs an Inno Setup installer without /NORESTART, so its wizard offers to "
                   "restart the machine at its end when its installation needs it";
        }
        case QuietTarget::Bundle: {
            const BundleCommand command = ReadBundleCommand(arguments);
            if (command.restart == RestartOption::No) return "";
            if (command.restart == RestartOption::Force)
                return "runs a WiX bundle with /forcerestart, so it restarts the machine at its end";
            if (command.restart == RestartOption::Prompt ||
                command.display == BundleCommand::Display::Full)
                return "runs a WiX bundle without /norestart, so it asks to restart the machine "
                       "when a package needs it";
            return "runs a WiX bundle with /quiet or /passive and without /norestart, so it "
                   "restarts the machine by itself when a package needs it";
        }
        case QuietTarget::Nsis:
        case QuietTarget::InstallScript:
            break;
    }
    return "";
}

// The switch that stops the restart, for the advice when no quiet line says it.
const char* NoRestartSwitch(QuietTarget target) {
    switch (target) {
        case QuietTarget::Msiexec: return "/norestart";
        case QuietTarget::InstallShieldMsi: return "REBOOT=ReallySuppress inside /v\"...\"";
        case QuietTarget::Inno: return "/NORESTART";
        case QuietTarget::Wusa:
        case QuietTarget::Bundle: return "/norestart";
        case QuietTarget::Nsis:
        case QuietTarget::InstallScript: break;
    }
    return "";
}

}  // namespace

void CheckRestart(const CheckContext& context, const CheckedCommand& command,
                  const StartedProgram& started, QuietTarget target,
                  const std::string& arguments) {
    if (started.starts == Starts::No) return;
    if (target == QuietTarget::Msiexec) {
        // msiexec that only shows its usage installs nothing.
        const MsiexecCommand read = ReadMsiexecCommand(arguments);
        if (read.help || read.action.empty()) return;
    }
    if (target == QuietTarget::InstallShieldMsi) {
        const InstallShieldCommand read = ReadInstallShieldCommand(arguments);
        if (!read.readable || read.msiOptions > 1) return;
    }
    const std::string how = HowItRestarts(target, arguments);
    if (how.empty()) return;
    const std::string fix =
        !started.quietLine.empty()
            ? "write " + command.Key() + "=" + ValueToWrite(started.quietLine)
            : std::string("write ") + NoRestartSwitch(target) + " in " + command.Key() +
                  " (in place of any switch that asks for a restart)";
    context.Warn(command.item.number, "may-restart",
                 command.Subject() + " " + how + ": " + Cost(context, command.item.number) +
                     "; " + fix + ", and restart once the list is done.");
}
