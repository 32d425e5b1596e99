# Leaves the settings file of the ready-to-run folder asking for the first-run installation when there
# is none yet, so that the IDE started straight from dist/ installs the sample projects. An existing
# settings file (the user's) is kept as it is.
# Usage: cmake -DSETTINGS=dist/Scrivel.ini -P FirstRunSettings.cmake
if(NOT EXISTS "${SETTINGS}")
    file(WRITE "${SETTINGS}" "[Init]\r\nRequires=1\r\n\r\n")
endif()
