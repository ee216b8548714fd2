@echo off
echo ZWEIDISK 1.0: Teil 1 und Teil 2 sind da.
