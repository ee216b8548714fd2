@ECHO OFF
REM Zeigt den Sternkatalog seitenweise an.
ECHO STERNKARTE 1.0
ECHO.
TYPE STERNE.DAT | MORE
