#!/usr/bin/python3
"""Prints at-spi2-core's role and state tables for the translation test:
"role <number> <name>" for every role and "state <NAME> <number>" for
every state type."""

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

for nummer in range(int(Atspi.Role.LAST_DEFINED)):
    print(f"role {nummer} {Atspi.role_get_name(nummer)}")
for name, wert in Atspi.StateType.__enum_values__.items():
    print(f"state {wert.value_nick.upper().replace('-', '_')} {name}")
