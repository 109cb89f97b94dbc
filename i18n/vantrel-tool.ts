<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>CommsMenu</name>
    <message>
        <source>&amp;Comms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;AutoBaud</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ModemManager probes the new port and replies are lost; the fix is in the state&apos;s tooltip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adapter back as %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No adapter the system names (a pseudo-terminal or a built-in port)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adapter: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AutoBaud: looking for the unit...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AutoBaud</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AutoBaud: trying %1 baud (attempt %2 of %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AutoBaud cancelled; the port is left at %1 baud</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1. Check the cable, and that the port chosen under Comms &gt; Setup is the one the unit is connected to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>AutoBaud found the unit at %1 baud; stored as RTUBAUD in %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>InfoTab</name>
    <message>
        <source>Outputs restored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output test: driving DigOut 1–5 of the unit one after another. Untick Cycle Outputs to end it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output test ended: the outputs of %1 are restored as soon as it answers on this port again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output test ending: restoring the outputs...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital input %1, terminal Ch%1: on or off, and the level on the wire (HI or LO).
Grey OFF-LO: off, low.  Green ON-HI: on, high.
Yellow ON-LO: on while low (the input is inverted).
Cyan OFF-HI: off while high (the input is inverted).
Inversion is set on the Vantrel Config tab.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital output %1: the contact as the unit drives it.
Grey OPEN, red CLOSED (after the output&apos;s inversion, set on the Vantrel Config tab).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Frequency (Hz)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pulse Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Channel %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pulse frequency on %1, in hertz</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 frequency</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hertz (Hz)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pulses counted on %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 pulse count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pulses</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>S/No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The unit&apos;s serial number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version [CRC]</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware version and configuration checksum</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware version, and in brackets the checksum of the unit&apos;s configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tick</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The unit&apos;s own clock, in milliseconds since it started</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pkt Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Packet count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modbus packets the unit has received</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>How often the unit has updated its analog readings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Orvik Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperature measured inside the unit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperature measured inside the unit, in degrees (°F or °C)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital input %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ch%1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Digital output %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;ycle Outputs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Output test: drives outputs 1 to 5 of the unit one after another while ticked, then puts back the drive they had</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open Outputs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ends the output test with every contact open instead of the drive they had before it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analog input %1, a 4-20 mA loop, in milliamperes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analog input %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DigIns</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DigOuts</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Analogs (mA)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pressure Correction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The factor the unit applies to the densitometer reading for the line pressure (1.000: no correction). The channel and range are set on the Vantrel Config tab.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pressure correction</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>a factor, 1.000: no correction</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkDiagnosis</name>
    <message>
        <source>remove LOWLATENCY=OFF from [COMMS] in the settings file, or set the timer to 1 ms with the udev rule %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set the timer to 1 ms for good with the udev rule %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>replies arrive in %1 steps: the adapter&apos;s latency timer is %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>replies arrive in steps of about %1: the adapter holds received bytes back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>use an adapter that hands bytes on at once, or one whose latency timer can be set to 1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the unit answers close to the %1 time-out (95% of first bytes within %2)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>look for a converter with a slow turnaround or a busy unit; a longer poll interval (INTERVAL) gives the unit more time, a longer reply time-out (REPLYTIMEOUT) waits for it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>bytes of a reply come up to %1 apart, close to the %2 limit between bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>an adapter or converter buffers the reply; try another adapter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no reply at all, and DTR is inactive: a USB-CDC device sends nothing until DTR is raised</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set DTR active in Comms &gt; Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no reply at all, with DTR or RTS inactive: a converter that draws its power from them stays dark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set DTR and RTS active in Comms &gt; Setup, if the converter&apos;s manual says it is powered from them</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no reply at all: the unit does not hear the tool, or answers at another speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>check the cable and the port chosen, then run Comms &gt; AutoBaud</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 replies with a bad CRC: noise on the line, or line settings the unit does not use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>check the cable&apos;s screen, earth and RS-485 termination, and data bits, parity and stop bits in Comms &gt; Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 replies cut short: bytes lost, or held back longer than %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>check the cable and the converter; an adapter that buffers replies needs its latency timer low</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 replies that answer no request of the tool: another device or master on the line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>make the tool the only master, and the unit the only slave, on this line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 late replies: answers that came after their request had timed out and the next request had gone</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>set a longer reply time-out (REPLYTIMEOUT under [COMMS] in the settings file, now %1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 stray bytes before %2 requests: late replies, noise, or another master</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>make the tool the only master on the line; check the cable&apos;s screen and termination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the adapter hands every request back (its echo): a two-wire RS-485 converter hears itself</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>nothing needed, the tool skips the echo; turning the converter&apos;s echo off saves its line time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 replies were %2: the unit refused the request</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the unit&apos;s manual names the code; View &gt; Traffic shows the requests</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The adapter of %1 keeps its latency timer at %2: low latency was refused (%3). A udev rule sets it for good: %4</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkView</name>
    <message>
        <source>%1 ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: no adapter the system names (a pseudo-terminal or a built-in port)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, driver %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none: the adapter hands bytes on as they come</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, low latency on (was %2 before the tool set it)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, low latency on</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, low latency refused: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, low latency off (LOWLATENCY=OFF in the settings file)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>inactive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DTR %1, RTS %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (RTS with the flow control)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; the device has no modem lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no parity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>odd parity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>even parity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mark parity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>space parity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1 stop bit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>1.5 stop bits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>2 stop bits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no flow control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>hardware flow control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>software flow control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 baud, %2 data bits, %3, %4, %5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (port closed)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>median %1, 95% %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no margin left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>margin %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no reply in the last minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 after the request; time-out %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1; the line alone needs %2 for request and reply (%3 replies in the last minute)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 at most between two bytes; time-out %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 requests handed back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 bytes before %2 requests</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LinkWindow</name>
    <message>
        <source>None seen.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>• %1.
   Fix: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Link</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latency timer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Control lines</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Line</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Replies in the last minute</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>First byte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last byte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Between bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Besides good replies, since the start</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Echo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stray bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Damaged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exceptions</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Likely causes</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PortSetupDialog</name>
    <message>
        <source>None</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Odd</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Even</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hardware</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Software</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Inactive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Adapter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Baud rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data bits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop bits</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Parity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flow control</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DTR</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RTS</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> ms</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reply time-out</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>milliseconds</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This name survives a replug.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The name that survives a replug: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>StatusLine</name>
    <message>
        <source>&amp;Setup...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The unit does not answer at this line speed: try Comms &gt; AutoBaud (F6), and check the cable and the port under Comms &gt; Setup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Choose the port under Comms &gt; Setup.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another unit: S/No %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Outputs not restored</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Outputs of %1 not restored</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
