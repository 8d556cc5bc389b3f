#!/usr/bin/env python3
"""Writer fixtures: files made by independent tools (filled in with the round-trip tests)."""
import sys

def main():
    out = sys.argv[1]
    del out

if __name__ == "__main__":
    main()
